#pragma once

#include "core/settings_store.h"
#include "update/update_client.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QProgressDialog;
class QWidget;

namespace torvix {

class ForceUpdateOverlay;
struct InstallerCommand;

// What the user sees of an offered update: the notice, the silent download of auto mode, the
// forced-update screen, and the upgrade itself (download with progress, verification, the
// installer script started, the program closed so that the script can replace it). The version
// check that offers an update is the window's; its answer arrives at `on_update_ready`.
class UpdateFlow : public QObject {
    Q_OBJECT
public:
    // The version request for an address; the default asks the real service.
    using UpdateChecker = std::function<UpdateInfo(const QString& url, const QString& version)>;
    // What tests replace; the defaults are the program's own.
    struct Options {
        QByteArray public_pem = PUB_PEM;
        // Starts the installer without waiting for it; false when it could not start.
        std::function<bool(const InstallerCommand&)> start_installer;
        QString exe_path;  // empty: this program
        qint64 pid = 0;    // 0: this process
        QString temp_dir;  // empty: the system's temporary folder
        UpdateChecker checker;
        // A run from the build tree: no upgrade replaces it.
        bool development_run = false;
    };
    static constexpr int CHECK_WAIT_MS = 3000;

    // `window`: the owner of the dialogs and the overlay's target.
    UpdateFlow(SettingsStore& store, std::atomic<bool>& force_pending, QWidget* window,
               Options options, QObject* parent = nullptr);
    ~UpdateFlow() override;

    // The replaceable parts, for tests: set before an upgrade starts.
    Options& options() { return options_; }

    // The check: throttled by the stored interval unless forced; its answer comes back as
    // `update_ready` (only when an update is offered) and always `boot_update_done`.
    void start_update_check(bool force_check);
    long long get_check_interval() const;
    QString update_api_url() const;

    void on_update_ready(const UpdateInfo& info);
    void show_update_dialog(const UpdateInfo& info);
    void auto_prepare_update(const UpdateInfo& info);
    void show_ready_dialog(const UpdateInfo& info);
    void show_force_dialog(const UpdateInfo& info);
    void force_begin_upgrade(const UpdateInfo& info);
    void force_quit();
    // "稍后" on the forced screen, offered once a package has failed its check: the program goes
    // on in this version until the next check.
    void force_later();
    void limit_app_for_force(bool on);
    // Force mode off: the overlay released and closed, the window's limits lifted.
    void leave_force_mode();
    void do_update(const UpdateInfo& info, std::optional<QString> preloaded_zip = std::nullopt);
    void on_upd_cancel();
    void on_update_progress(int percent, const QString& text);
    void on_update_failed(const QString& text);
    void on_request_quit();

    // What the flow shows now: the forced screen, the progress dialog, a package prepared in
    // the background for the next start.
    bool in_force_mode() const { return force_mode_; }
    ForceUpdateOverlay* force_overlay() const;
    QProgressDialog* progress_dialog() const;
    std::optional<QString> prepared_package() const { return auto_zip_; }

    // The notice texts for an offer.
    static QString notice_text(const UpdateInfo& info);
    static QString notice_informative_text(const UpdateInfo& info);

private:
    // How a background step reaches the flow; cut when the flow goes. The cancel flag lives
    // here so a download still running after the flow has gone reads valid memory.
    struct Link {
        QMutex mutex;
        UpdateFlow* flow = nullptr;
        std::atomic<bool> cancel{false};
    };
    std::shared_ptr<Link> link_;

    bool force_mode_ = false;
    std::optional<UpdateInfo> force_info_;
    QPointer<ForceUpdateOverlay> force_overlay_;
    std::optional<UpdateInfo> auto_info_;
    std::optional<QString> auto_zip_;
    std::atomic<bool>& upd_cancel_;
    QPointer<QProgressDialog> upd_dlg_;

Q_SIGNALS:
    void update_ready(const torvix::UpdateInfo& info);
    void boot_update_done();
    void auto_ready(const torvix::UpdateInfo& info);
    void update_progress(int percent, const QString& text);
    void update_failed(const QString& text);
    // The downloaded package failed its check (before `update_failed` says so).
    void package_rejected();
    void request_quit();
    // Short feedback for the user.
    void message(const QString& text);
    // The stored check times or interval changed: the settings want saving.
    void settings_changed();
    // A check began (false) or ended (true); the boot sequence waits for it.
    void check_state_changed(bool checked);
    // The forced-update screen comes: the boot splash goes.
    void force_screen_shown();
    // The forced screen let go of the window it held back.
    void window_released();
    // The window closes (saving, stopping encodes), then the program quits.
    void window_close_wanted();
    void quit_wanted();

private:
    // Seconds between two update checks when the settings name no interval of their own.
    static constexpr long long UPDATE_CHECK_INTERVAL = 21600;

    template <typename F>
    static void post(const std::shared_ptr<Link>& link, F&& emit_on_flow);
    QString temp_root() const;
    void toast(const QString& msg);

    SettingsStore& store_;
    std::atomic<bool>& force_pending_;
    QWidget* window_;
    Options options_;
    bool auto_offered_ = false;
    bool force_later_offered_ = false;  // a package failed its check in this force mode
    QList<QPointer<QThread>> check_threads_;
};

}  // namespace torvix
