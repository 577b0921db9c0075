#include "app/shutdown_countdown.h"

#include "palette/palette.h"
#include "platform/power_off.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace torvix {

ShutdownCountdown::ShutdownCountdown(int seconds, QWidget* parent, const QString& note)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("自动关机"));
    setFixedSize(330, 240);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(22, 20, 22, 20);
    col->setSpacing(10);
    auto* text = new QLabel(QStringLiteral("⏻  即将自动关机\n") + note, this);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color:" PAL_SLATE_700 ";font-size:13px;"));
    col->addWidget(text);

    _sd_remain = seconds;
    _sd_label = new QLabel(QString::number(_sd_remain), this);
    _sd_label->setAlignment(Qt::AlignCenter);
    _sd_label->setStyleSheet(
        QStringLiteral("font-size:38px;font-weight:800;color:" PAL_RED_500 ";"));
    col->addWidget(_sd_label);

    auto* row = new QHBoxLayout();
    btn_now = new QPushButton(QStringLiteral("立即关机"), this);
    btn_now->setCursor(Qt::PointingHandCursor);
    btn_now->setStyleSheet(QStringLiteral("background:" PAL_RED_500 ";color:" PAL_WHITE
                                          ";border:none;border-radius:10px;padding:8px;"
                                          "font-weight:700;"));
    btn_cancel = new QPushButton(QStringLiteral("取消"), this);
    btn_cancel->setCursor(Qt::PointingHandCursor);
    btn_cancel->setStyleSheet(QStringLiteral("border:1px solid " PAL_SLATE_200
                                             ";border-radius:10px;padding:8px;background:" PAL_WHITE
                                             ";"));
    // Neither button may be the default one: Return must not power the machine off.
    btn_now->setAutoDefault(false);
    btn_cancel->setAutoDefault(false);
    row->addWidget(btn_now);
    row->addWidget(btn_cancel);
    col->addLayout(row);
    connect(btn_now, &QPushButton::clicked, this, &ShutdownCountdown::do_shutdown);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);

    _sd_timer = new QTimer(this);
    _sd_timer->setInterval(TICK_MS);
    connect(_sd_timer, &QTimer::timeout, this, &ShutdownCountdown::_sd_tick);
    _sd_timer->start();
}

void ShutdownCountdown::_sd_tick() {
    --_sd_remain;
    _sd_label->setText(QString::number(std::max(0, _sd_remain)));
    if (_sd_remain <= 0) {
        _sd_timer->stop();
        do_shutdown();
    }
}

void ShutdownCountdown::do_shutdown() {
    _sd_timer->stop();
    accept();
    platform::power_off();
}

void ShutdownCountdown::done(int result) {
    _sd_timer->stop();
    QDialog::done(result);
}

}  // namespace torvix
