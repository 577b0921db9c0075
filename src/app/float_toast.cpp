#include "app/float_toast.h"

#include "app/log_category.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <exception>

namespace torvix {

FloatToast::FloatToast(QWidget* host) : QObject(host), host_(host) {}

QLabel* FloatToast::_ensure_float_label() {
    if (_float_lbl != nullptr) {
        return _float_lbl;
    }
    _float_lbl = new QLabel(host_);
    _float_lbl->setObjectName(QStringLiteral("floatToast"));
    _float_lbl->setAlignment(Qt::AlignCenter);
    _float_lbl->setAttribute(Qt::WA_TransparentForMouseEvents);
    _float_lbl->hide();
    _float_effect = new QGraphicsOpacityEffect(_float_lbl);
    _float_effect->setOpacity(1.0);
    _float_lbl->setGraphicsEffect(_float_effect);
    _float_anim = new QPropertyAnimation(_float_effect, "opacity", this);
    _float_anim->setDuration(FLOAT_FADE_MS);
    _float_anim->setEasingCurve(QEasingCurve::OutCubic);
    _float_anim->setStartValue(1.0);
    _float_anim->setEndValue(0.0);
    connect(_float_anim, &QPropertyAnimation::finished, this, &FloatToast::_hide_float_now);
    _float_timer = new QTimer(this);
    _float_timer->setSingleShot(true);
    connect(_float_timer, &QTimer::timeout, this, &FloatToast::_fade_float);
    return _float_lbl;
}

void FloatToast::float_toast(const QString& msg, int msecs) {
    try {
        if (host_ == nullptr) {
            return;
        }
        QLabel* label = _ensure_float_label();
        _float_anim->stop();
        label->setText(msg);
        label->adjustSize();
        _place_float(label);
        _float_effect->setOpacity(1.0);
        label->show();
        label->raise();
        _float_timer->start(std::max(FLOAT_TOAST_MIN_MS, msecs));
    } catch (const std::exception& e) {
        qCWarning(log_app) << "toast not shown:" << e.what();
    } catch (...) {
        // Qt throws only allocation failures (above); a style plugin may throw anything, and a
        // toast must never end the program.
        qCWarning(log_app) << "toast not shown: unknown exception";
    }
}

void FloatToast::reposition() {
    if (_float_lbl != nullptr && _float_lbl->isVisible()) {
        _place_float(_float_lbl);
    }
}

void FloatToast::_place_float(QLabel* label) {
    const QWidget* host = label->parentWidget();
    if (host == nullptr) {
        return;
    }
    const int x = std::max(12, (host->width() - label->width()) / 2);
    const int y = std::max(12, host->height() - label->height() - 30);
    label->move(x, y);
}

void FloatToast::_fade_float() {
    if (_float_lbl == nullptr || _float_lbl->isHidden()) {
        return;
    }
    _float_anim->stop();
    _float_anim->setStartValue(1.0);
    _float_anim->setEndValue(0.0);
    _float_anim->start();
    if (_float_anim->state() != QAbstractAnimation::Running) {
        _hide_float_now();
    }
}

void FloatToast::_hide_float_now() {
    if (_float_lbl != nullptr) {
        _float_lbl->hide();
    }
}

}  // namespace torvix
