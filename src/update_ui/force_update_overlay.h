#pragma once

#include "update/update_client.h"

#include <QDialog>
#include <QRect>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace torvix {

// Where the forced-update screen goes: the target window's frame when it is shown and at least
// 480 x 360, else a window-sized rectangle centred on the primary screen. Never the whole screen.
QRect overlay_geometry(const QWidget* target);

// The screen that covers the program while an update is required: a dark veil with a card that
// offers only "立即升级" and "退出软件", and "稍后" once a package has failed its check. It refuses
// Escape and every close until allowed.
class ForceUpdateOverlay : public QDialog {
    Q_OBJECT
public:
    ForceUpdateOverlay(const UpdateInfo& info, std::function<void()> on_upgrade,
                       std::function<void()> on_quit, std::function<void()> on_later,
                       QWidget* target);

    void set_progress(double percent, const QString& text);
    void reset_state();
    // Shows "稍后": a release whose package never verifies must not lock the user out.
    void offer_later();
    void allow_close() { allow_close_ = true; }
    void on_click_upgrade();
    void on_click_quit();
    void on_click_later();
    void reject() override;

    QLabel* title_label = nullptr;
    QLabel* notes_label = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* percent_label = nullptr;
    QPushButton* btn_quit = nullptr;
    QPushButton* btn_later = nullptr;
    QPushButton* btn_upgrade = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    UpdateInfo info_;
    std::function<void()> on_upgrade_;
    std::function<void()> on_quit_;
    std::function<void()> on_later_;
    bool allow_close_ = false;
    bool upgrading_ = false;
};

}  // namespace torvix
