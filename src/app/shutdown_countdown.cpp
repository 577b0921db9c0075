/*
 * Counts down on a one-second timer and powers the machine off when the number reaches zero or the
 * red button is clicked. The constructor starts the timer itself, so time runs from construction,
 * not from the moment the dialog is shown. Zero and the button both go through do_shutdown(),
 * while a cancel goes through reject(). Both routes end in done(), which stops the timer.
 */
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
    setWindowTitle(tr("自动关机"));
    setFixedSize(330, 240);
    setWindowModality(Qt::ApplicationModal);
    // Qt deletes the dialog once it closes, so it has to be created with new and its pointer not
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(22, 20, 22, 20);
    col->setSpacing(10);
    auto* text = new QLabel(tr("⏻  即将自动关机\n") + note, this);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color:" PAL_SLATE_700 ";font-size:13px;"));
    col->addWidget(text);

    remain_ = seconds;
    label_ = new QLabel(QString::number(remain_), this);
    label_->setObjectName(QStringLiteral("seconds"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setStyleSheet(QStringLiteral("font-size:38px;font-weight:800;color:" PAL_RED_500 ";"));
    col->addWidget(label_);

    auto* row = new QHBoxLayout();
    now_button_ = new QPushButton(tr("立即关机"), this);
    now_button_->setObjectName(QStringLiteral("shutdown_now_button"));
    now_button_->setCursor(Qt::PointingHandCursor);
    now_button_->setStyleSheet(QStringLiteral("background:" PAL_RED_500 ";color:" PAL_WHITE
                                              ";border:none;border-radius:10px;padding:8px;"
                                              "font-weight:700;"));
    cancel_button_ = new QPushButton(tr("取消"), this);
    cancel_button_->setObjectName(QStringLiteral("cancel_button"));
    cancel_button_->setCursor(Qt::PointingHandCursor);
    cancel_button_->setStyleSheet(
        QStringLiteral("border:1px solid " PAL_SLATE_200
                       ";border-radius:10px;padding:8px;background:" PAL_WHITE ";"));
    // Neither button may be the default one: Return must not power the machine off.
    now_button_->setAutoDefault(false);
    cancel_button_->setAutoDefault(false);
    row->addWidget(now_button_);
    row->addWidget(cancel_button_);
    col->addLayout(row);
    connect(now_button_, &QPushButton::clicked, this, &ShutdownCountdown::do_shutdown);
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("countdown_timer"));
    timer_->setInterval(TICK_MS);
    connect(timer_, &QTimer::timeout, this, &ShutdownCountdown::sd_tick);
    timer_->start();
}

// With 3 seconds the ticks show 2, 1 and 0, and the third one shuts down. A start value of 0 still
// waits one tick: the count goes to -1, is shown as 0, and the shutdown follows.
void ShutdownCountdown::sd_tick() {
    --remain_;
    label_->setText(QString::number(std::max(0, remain_)));
    if (remain_ <= 0) {
        timer_->stop();
        do_shutdown();
    }
}

// The dialog closes, with the accepted result, before the power-off is asked for.
void ShutdownCountdown::do_shutdown() {
    timer_->stop();
    accept();
    platform::power_off();
}

// Deletion on close is deferred, so a timer left running could still tick in a dialog already
// dismissed.
void ShutdownCountdown::done(int result) {
    timer_->stop();
    QDialog::done(result);
}

}  // namespace torvix
