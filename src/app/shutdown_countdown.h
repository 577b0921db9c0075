#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

namespace torvix {

// The countdown shown when a run ends with automatic shutdown switched on: a big number that
// counts down once a second, "立即关机" and "取消". Reaching zero or the first button powers
// the machine off through the platform layer; "取消", the close button and Escape stop the
// countdown for good. Modal without blocking its caller: the run has already ended.
class ShutdownCountdown : public QDialog {
    Q_OBJECT
public:
    static constexpr int TICK_MS = 1000;

    // `note` says how the run ended, under "即将自动关机".
    ShutdownCountdown(int seconds, QWidget* parent,
                      const QString& note = tr("全部任务已完成。如无需关机，请点击取消。"));

    // One second less (the timer's tick; tests step it themselves).
    void sd_tick();
    void do_shutdown();

protected:
    // Escape, "取消" and the close button all end here.
    void done(int result) override;

private:
    // The number, the two buttons and the timer answer to their object names: "seconds",
    // "shutdown_now_button", "cancel_button", "countdown_timer".
    int remain_ = 0;
    QLabel* label_ = nullptr;
    QTimer* timer_ = nullptr;
    QPushButton* now_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
};

}  // namespace torvix
