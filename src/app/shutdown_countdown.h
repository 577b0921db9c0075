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
    ShutdownCountdown(
        int seconds, QWidget* parent,
        const QString& note = QStringLiteral("全部任务已完成。如无需关机，请点击取消。"));

    void _sd_tick();
    void do_shutdown();

    int _sd_remain = 0;
    QLabel* _sd_label = nullptr;
    QTimer* _sd_timer = nullptr;
    QPushButton* btn_now = nullptr;
    QPushButton* btn_cancel = nullptr;

protected:
    // Escape, "取消" and the close button all end here.
    void done(int result) override;
};

}  // namespace torvix
