/*
 * Shows short messages on one label that is built on first use and reused afterwards. A message
 * passes through three stages: float_toast shows it and starts a single-shot timer, the timeout
 * starts the opacity fade, and the end of the fade hides the label. A new message may arrive at
 * any stage and restarts the cycle at full opacity.
 */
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

// Label, effect, animation and timer are built together, so a non-null label means the other three
// exist too.
QLabel* FloatToast::ensure_float_label() {
    if (float_lbl_ != nullptr) {
        return float_lbl_;
    }
    float_lbl_ = new QLabel(host_);
    float_lbl_->setObjectName(QStringLiteral("floatToast"));
    float_lbl_->setAlignment(Qt::AlignCenter);
    float_lbl_->setAttribute(Qt::WA_TransparentForMouseEvents);
    float_lbl_->hide();
    float_effect_ = new QGraphicsOpacityEffect(float_lbl_);
    float_effect_->setOpacity(1.0);
    float_lbl_->setGraphicsEffect(float_effect_);
    float_anim_ = new QPropertyAnimation(float_effect_, "opacity", this);
    float_anim_->setDuration(FLOAT_FADE_MS);
    float_anim_->setEasingCurve(QEasingCurve::OutCubic);
    float_anim_->setStartValue(1.0);
    float_anim_->setEndValue(0.0);
    connect(float_anim_, &QPropertyAnimation::finished, this, &FloatToast::hide_float_now);
    float_timer_ = new QTimer(this);
    float_timer_->setSingleShot(true);
    connect(float_timer_, &QTimer::timeout, this, &FloatToast::fade_float);
    return float_lbl_;
}

void FloatToast::float_toast(const QString& msg, int msecs) {
    try {
        if (host_ == nullptr) {
            return;
        }
        QLabel* label = ensure_float_label();
        // Stopped midway, the animation does not emit finished, so an old fade can neither dim nor
        // hide the new message.
        float_anim_->stop();
        label->setText(msg);
        label->adjustSize();
        place_float(label);
        float_effect_->setOpacity(1.0);
        label->show();
        label->raise();
        // Starting a running timer again replaces its deadline; a request for 100 ms is raised to
        // 400.
        float_timer_->start(std::max(FLOAT_TOAST_MIN_MS, msecs));
    } catch (const std::exception& e) {
        qCWarning(log_app) << "toast not shown:" << e.what();
    } catch (...) {
        // Qt throws only allocation failures (above); a style plugin may throw anything, and a
        // toast must never end the program.
        qCWarning(log_app) << "toast not shown: unknown exception";
    }
}

void FloatToast::reposition() {
    if (float_lbl_ != nullptr && float_lbl_->isVisible()) {
        place_float(float_lbl_);
    }
}

void FloatToast::place_float(QLabel* label) {
    const QWidget* host = label->parentWidget();
    if (host == nullptr) {
        return;
    }
    // An 800x600 host and a 200x40 label give x = 300 and y = 530; where the host is too small, 12
    // replaces a negative position.
    const int x = std::max(12, (host->width() - label->width()) / 2);
    const int y = std::max(12, host->height() - label->height() - 30);
    label->move(x, y);
}

void FloatToast::fade_float() {
    if (float_lbl_ == nullptr || float_lbl_->isHidden()) {
        return;
    }
    float_anim_->stop();
    float_anim_->setStartValue(1.0);
    float_anim_->setEndValue(0.0);
    float_anim_->start();
    // Without a running fade, finished cannot be relied on to hide the label.
    if (float_anim_->state() != QAbstractAnimation::Running) {
        hide_float_now();
    }
}

void FloatToast::hide_float_now() {
    if (float_lbl_ != nullptr) {
        float_lbl_->hide();
    }
}

}  // namespace torvix
