/*
 * Takes an update from the check to the started installer. start_update_check() asks on a worker
 * thread, on_update_ready() picks a notice, a background download or the forced screen, and
 * do_update() downloads, verifies and starts the installer on another worker. Workers touch no
 * widgets: they report through post(), and the signals are handled on the flow's own thread. Link,
 * shared by the flow and its workers, holds the mutex, the cancel flag and the flow pointer that
 * the destructor clears. Once the installer has started, on_request_quit() asks for the window to
 * close and the program to quit.
 */
#include "update_ui/update_flow.h"

#include "core/app_info.h"
#include "platform/child_process.h"
#include "table/formatting.h"
#include "update/installer_script.h"
#include "update/log_category.h"
#include "update_ui/force_update_overlay.h"
#include "update_ui/installer_texts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMutexLocker>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <exception>

namespace torvix {

namespace {

// Pause in milliseconds between a failed forced upgrade and the moment the forced screen is
// brought forward again.
constexpr int FORCE_RETRY_MS = 600;

// Normalises the mode so that callers can compare plain words: " Force " becomes "force", and a
// missing or blank mode becomes "notice".
QString mode_of(const UpdateInfo& info) {
    const QString mode = info.upgrade_mode.value_or(QString()).trimmed().toLower();
    return mode.isEmpty() ? QStringLiteral("notice") : mode;
}

// A new folder for one upgrade; kept after the program has quit (the installer reads it).
QString make_upgrade_dir(const QString& root, const char* prefix) {
    // QTemporaryDir replaces the six X characters with random ones and creates the folder, so two
    // attempts never share one. An empty result tells the caller that it could not be created.
    QTemporaryDir dir(QDir(root).filePath(QString::fromLatin1(prefix) + QStringLiteral("XXXXXX")));
    if (!dir.isValid()) {
        return {};
    }
    // Without this the folder would be deleted as soon as dir goes out of scope, before anything
    // is downloaded into it.
    dir.setAutoRemove(false);
    return dir.path();
}

// An upgrade that ends before its installer starts leaves nothing behind: the folder made for it
// goes with what was downloaded into it. Only the program's own folders are ever deleted.
void discard_upgrade_dir(const QString& dir) {
    // The test covers both kinds of folder, since "tvx_upd_auto_" begins with "tvx_upd_" too. A
    // new prefix in make_upgrade_dir() must keep that beginning, or its folders would be left
    // behind.
    if (dir.isEmpty() || !QFileInfo(dir).fileName().startsWith(QLatin1String("tvx_upd_"))) {
        return;
    }
    if (!QDir(dir).removeRecursively()) {
        qCWarning(log_update).noquote() << "upgrade folder not deleted:" << dir;
    }
}

// Only the path of the address counts, so a query is dropped: "/dl/app.zip?k=1" gives "app.zip". A
// path ending in a slash has no file name and gives "update.zip".
QString package_name(const QString& url) {
    const QString name = QFileInfo(QUrl(url).path()).fileName();
    return name.isEmpty() ? QStringLiteral("update.zip") : name;
}

bool start_installer_hidden(const InstallerCommand& cmd) {
    return platform::start_detached_hidden(cmd.program, cmd.arguments);
}

}  // namespace

// Runs emit_on_flow with the flow if it still exists, else does nothing. The mutex is held for the
// whole call, so the destructor cannot finish clearing the pointer while a worker is using it.
// Signals sent from a worker are queued to slots on the flow's thread, so those slots do not run
// under the lock. The callable must stay short and must not call post() again, because the mutex
// would then be locked twice.
template <typename F>
void UpdateFlow::post(const std::shared_ptr<Link>& link, F&& emit_on_flow) {
    QMutexLocker lock(&link->mutex);
    if (link->flow != nullptr) {
        emit_on_flow(link->flow);
    }
}

UpdateFlow::UpdateFlow(SettingsStore& store, std::atomic<bool>& force_pending, QWidget* window,
                       Options options, QObject* parent)
    : QObject(parent),
      link_(std::make_shared<Link>()),
      upd_cancel_(link_->cancel),
      store_(store),
      force_pending_(force_pending),
      window_(window),
      options_(std::move(options)) {
    // update_ready and auto_ready carry an UpdateInfo across threads, and a queued connection can
    // copy only a registered type.
    qRegisterMetaType<torvix::UpdateInfo>("torvix::UpdateInfo");
    // From here on workers can reach the flow; they hold link_ by shared_ptr, so the mutex and the
    // cancel flag outlive the flow if a worker does.
    link_->flow = this;

    connect(this, &UpdateFlow::update_ready, this, &UpdateFlow::on_update_ready);
    connect(this, &UpdateFlow::auto_ready, this, &UpdateFlow::show_ready_dialog);
    connect(this, &UpdateFlow::update_progress, this, &UpdateFlow::on_update_progress);
    connect(this, &UpdateFlow::update_failed, this, &UpdateFlow::on_update_failed);
    // The offer is remembered in force_later_offered_ as well as shown, so that a forced screen
    // built anew for the next attempt has the button from the start.
    connect(this, &UpdateFlow::package_rejected, this, [this] {
        if (force_mode_) {
            force_later_offered_ = true;
            if (force_overlay_ != nullptr) {
                force_overlay_->offer_later();
            }
        }
    });
    connect(this, &UpdateFlow::request_quit, this, &UpdateFlow::on_request_quit);
}

UpdateFlow::~UpdateFlow() {
    // Waits for a report in progress, then cuts the link. The lock is released before the waiting
    // below; a check blocked in post() could otherwise not finish, and each wait would run to its
    // limit.
    QMutexLocker lock(&link_->mutex);
    link_->flow = nullptr;
    lock.unlock();
    // A check still running reports to nobody now; it is waited for a short while only (its
    // request ends by itself at its deadline, and the thread then deletes itself).
    for (const QPointer<QThread>& thread : check_threads_) {
        if (thread != nullptr) {
            thread->wait(CHECK_WAIT_MS);
        }
    }
    if (force_overlay_ != nullptr) {
        // Opens the overlay's close guards first. It has no parent, so nothing else deletes it.
        force_overlay_->allow_close();
        delete force_overlay_;
    }
}

void UpdateFlow::toast(const QString& msg) {
    Q_EMIT message(msg);
}

QString UpdateFlow::temp_root() const {
    return options_.temp_dir.isEmpty() ? QDir::tempPath() : options_.temp_dir;
}

// ---- the check ------------------------------------------------------------------------------

QString UpdateFlow::update_api_url() const {
    return version_request_url();
}

long long UpdateFlow::get_check_interval() const {
    return store_.update_check().interval.value_or(UPDATE_CHECK_INTERVAL);
}

// Starts a check unless the last one is too recent. Times are in seconds: with an interval of
// 3600, a check made 1000 seconds ago makes this one end at once. force_check, or an interval of 0
// or less, skips that test. An early end still emits boot_update_done, so a start-up waiting for
// it goes on.
void UpdateFlow::start_update_check(bool force_check) {
    const auto checked = [this](bool done) { Q_EMIT check_state_changed(done); };
    checked(false);
    const double last = store_.update_check().last;
    const long long interval = get_check_interval();
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    if (!force_check && interval > 0 && now - last < static_cast<double>(interval)) {
        checked(true);
        Q_EMIT boot_update_done();
        return;
    }
    // Stored before the request is made, so a check that fails also counts and the next one waits
    // for the interval.
    store_.set_update_check_last(now);
    Q_EMIT settings_changed();
    UpdateChecker checker = options_.checker;
    if (!checker) {
        checker = [](const QString& url, const QString& version) {
            return check_for_update(url, version);
        };
    }
    const QString url = update_api_url();
    // The worker captures copies and link_, not this, because a slow request may outlive the flow.
    QThread* thread = QThread::create([checker, url, link = link_] {
        std::optional<UpdateInfo> offer;
        try {
            const UpdateInfo info = checker(url, QString::fromUtf8(APP_VERSION));
            if (info.update) {
                offer = info;
            }
        } catch (const std::exception& e) {
            qCWarning(log_update) << "update check failed:" << e.what();
        } catch (...) {
            // `checker` is injected (check_for_update, or a test's) and may throw anything; only
            // the check ends.
            qCWarning(log_update) << "update check failed: unknown exception";
        }
        post(link, [&offer](UpdateFlow* f) {
            if (offer) {
                // The flag is raised on the worker, before update_ready is queued, so code that
                // reads it meanwhile already knows of the forced update although on_update_ready()
                // has not run.
                if (mode_of(*offer) == u"force") {
                    f->force_pending_.store(true);
                }
                Q_EMIT f->update_ready(*offer);
            }
            // Sent after the offer, and also when the check failed or found nothing. Queued
            // signals keep their order, so receivers on the flow's thread see update_ready first.
            Q_EMIT f->boot_update_done();
        });
    });
    if (thread == nullptr) {
        checked(true);
        Q_EMIT boot_update_done();
        return;
    }
    thread->setObjectName(QStringLiteral("update-check"));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A finished thread deletes itself and leaves a null QPointer in the list; these are dropped
    // before the new one is added.
    check_threads_.removeAll(nullptr);
    check_threads_.append(thread);
    thread->start();
}

// ---- the offer ------------------------------------------------------------------------------

void UpdateFlow::on_update_ready(const UpdateInfo& info) {
    // The server's interval is stored first, since a notice shown below blocks in exec() until the
    // user answers.
    if (info.check_interval) {
        store_.set_update_check_interval(*info.check_interval);
        Q_EMIT settings_changed();
    }
    const QString mode = mode_of(info);
    if (mode == u"force") {
        force_pending_.store(true);
        show_force_dialog(info);
    } else if (mode == u"auto") {
        auto_prepare_update(info);
    } else {
        // An unknown mode ends here too, so the release is still offered and nothing is downloaded
        // without a click.
        show_update_dialog(info);
    }
}

QString UpdateFlow::notice_text(const UpdateInfo& info) {
    return tr("发现新版本 %1（当前 %2）")
        .arg(info.latest.value_or(QString()), QString::fromUtf8(APP_VERSION));
}

// A size of 0 and blank notes are left out. With neither, the box asks the plain question, so its
// text is never empty.
QString UpdateFlow::notice_informative_text(const UpdateInfo& info) {
    QStringList parts;
    if (info.size > 0) {
        parts << tr("安装包大小：") + fmt_mb(static_cast<double>(info.size));
    }
    if (!info.release_notes.trimmed().isEmpty()) {
        parts << tr("更新内容：\n") + info.release_notes;
    }
    return parts.isEmpty() ? tr("是否立即升级？") : parts.join(QStringLiteral("\n\n"));
}

void UpdateFlow::show_update_dialog(const UpdateInfo& info) {
    try {
        QMessageBox box(QMessageBox::Information, tr("发现新版本"), notice_text(info),
                        QMessageBox::NoButton, window_);
        box.setInformativeText(notice_informative_text(info));
        QPushButton* now = box.addButton(tr("立即升级"), QMessageBox::AcceptRole);
        box.addButton(tr("稍后"), QMessageBox::RejectRole);
        box.exec();
        // Only the upgrade button starts anything; closing the box in another way counts as "稍后".
        if (box.clickedButton() == now) {
            do_update(info);
        }
    } catch (const std::exception& e) {
        qCWarning(log_update) << "update notice failed:" << e.what();
    } catch (...) {
        // exec() runs the event loop, so any slot reached from it may throw anything; the notice
        // must not end the program.
        qCWarning(log_update) << "update notice failed: unknown exception";
    }
}

// Downloads and verifies the package without asking, then lets show_ready_dialog() offer it. A
// development run cannot upgrade itself, so it gets the notice instead. The path reaches the flow
// only after verification, which is why do_update() may install it without a second check.
void UpdateFlow::auto_prepare_update(const UpdateInfo& info) {
    if (options_.development_run) {
        show_update_dialog(info);
        return;
    }
    toast(tr("发现新版本 %1，正在后台下载升级包…").arg(info.latest.value_or(QString())));
    auto_zip_.reset();
    auto_info_ = info;
    const QString root = temp_root();
    const QByteArray pem = options_.public_pem;
    QThread* thread = QThread::create([link = link_, info, root, pem] {
        QString dir;
        try {
            if (info.download_url.isEmpty()) {
                post(link, [](UpdateFlow* f) { Q_EMIT f->update_failed(tr("升级包地址缺失")); });
                return;
            }
            dir = make_upgrade_dir(root, "tvx_upd_auto_");
            if (dir.isEmpty()) {
                return;
            }
            const QString zip = QDir(dir).filePath(package_name(info.download_url));
            // No progress callback and no cancel flag are passed, so this download shows nothing
            // while it runs and on_upd_cancel() does not stop it.
            const UpdateResult got = download_update(info.download_url, zip, DOWNLOAD_TIMEOUT,
                                                     USER_AGENT, {}, nullptr, info.size);
            if (!got.ok) {
                // The folder goes before the failure is told, on this path and after a failed
                // check, so no partial or rejected package remains for an installer to use.
                discard_upgrade_dir(dir);
                post(link, [](UpdateFlow* f) {
                    Q_EMIT f->update_failed(tr("后台下载升级包失败，请稍后重试"));
                });
                return;
            }
            const UpdateResult checked =
                verify_update_package(zip, info.download_url, VERIFY_TIMEOUT, USER_AGENT, pem);
            if (!checked.ok) {
                discard_upgrade_dir(dir);
                post(link, [](UpdateFlow* f) {
                    Q_EMIT f->update_failed(tr("升级包校验失败，已拒绝安装"));
                });
                return;
            }
            post(link, [&](UpdateFlow* f) {
                f->auto_zip_ = zip;  // read on the GUI thread only after auto_ready arrives
                Q_EMIT f->auto_ready(info);
            });
        } catch (const std::exception& e) {
            discard_upgrade_dir(dir);
            qCWarning(log_update) << "background download of the update failed:" << e.what();
        } catch (...) {
            // The download, the check and the injected hooks run on this thread; nothing may escape
            // it (that would terminate).
            discard_upgrade_dir(dir);
            qCWarning(log_update) << "background download of the update failed: unknown exception";
        }
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void UpdateFlow::show_ready_dialog(const UpdateInfo& info) {
    if (auto_offered_) {
        return;
    }
    // Set before exec(), whose event loop could deliver another auto_ready and open a second box
    // over the first.
    auto_offered_ = true;
    try {
        QMessageBox box(
            QMessageBox::Information, tr("升级包已就绪"),
            tr("新版本 %1 已下载完成，是否立即安装？").arg(info.latest.value_or(QString())),
            QMessageBox::NoButton, window_);
        box.setInformativeText(tr("安装时程序会自动重启，你的设置会保留。"));
        QPushButton* now = box.addButton(tr("立即安装"), QMessageBox::AcceptRole);
        box.addButton(tr("稍后"), QMessageBox::RejectRole);
        box.exec();
        if (box.clickedButton() == now) {
            // do_update() takes its own copy of the path and, if it fails, deletes the background
            // folder too.
            do_update(info, auto_zip_);
        } else if (auto_zip_) {
            // Nothing offers it again in this run; the next one downloads the release afresh.
            discard_upgrade_dir(QFileInfo(*auto_zip_).path());
            auto_zip_.reset();
        }
    } catch (const std::exception& e) {
        qCWarning(log_update) << "update ready notice failed:" << e.what();
    } catch (...) {
        // exec() runs the event loop, so any slot reached from it may throw anything.
        qCWarning(log_update) << "update ready notice failed: unknown exception";
    }
}

// ---- force mode -----------------------------------------------------------------------------

void UpdateFlow::limit_app_for_force(bool on) {
    if (window_ != nullptr) {
        window_->setEnabled(!on);
    }
}

// Disables the main window and brings the forced screen to the front. It is called for a new offer
// and again after each failed attempt. A visible screen is kept and only raised; a missing or
// hidden one is built anew, with its callbacks leading back into this flow.
void UpdateFlow::show_force_dialog(const UpdateInfo& info) {
    limit_app_for_force(true);
    force_mode_ = true;
    force_info_ = info;
    Q_EMIT force_screen_shown();
    if (force_overlay_ == nullptr || !force_overlay_->isVisible()) {
        if (force_overlay_ != nullptr) {
            // The old screen may still be running one of its own slots, so it is deleted later by
            // the event loop, not here.
            force_overlay_->allow_close();
            force_overlay_->deleteLater();
        }
        force_overlay_ = new ForceUpdateOverlay(
            info, [this, info] { force_begin_upgrade(info); }, [this] { force_quit(); },
            [this] { force_later(); }, window_);
        if (force_later_offered_) {
            force_overlay_->offer_later();
        }
    }
    if (!force_overlay_->isVisible()) {
        force_overlay_->show();
    }
    force_overlay_->raise();
    force_overlay_->activateWindow();
}

void UpdateFlow::force_begin_upgrade(const UpdateInfo& info) {
    do_update(info);
}

// Ends the forced state in an order that matters: force_mode_ falls first, so a retry still
// waiting in on_update_failed() does nothing when its timer fires. allow_close() must come before
// close(), or the overlay would refuse it. deleteLater() is needed because a click on the
// overlay's own button can lead here. The window is enabled again at the end.
void UpdateFlow::leave_force_mode() {
    force_mode_ = false;
    force_later_offered_ = false;
    force_info_.reset();
    if (force_overlay_ != nullptr) {
        force_overlay_->allow_close();
        force_overlay_->close();
        force_overlay_->deleteLater();
        force_overlay_ = nullptr;
    }
    limit_app_for_force(false);
}

void UpdateFlow::force_later() {
    leave_force_mode();
    // The update no longer blocks the program; the flag is cleared before window_released, so
    // whoever handles that signal finds it already down.
    force_pending_.store(false);
    Q_EMIT window_released();
}

// The window is enabled again before it is asked to close. quit_wanted stands outside the try
// block, so it is sent even when closing throws.
void UpdateFlow::force_quit() {
    try {
        leave_force_mode();
        Q_EMIT window_close_wanted();
    } catch (const std::exception& e) {
        // The program quits all the same.
        qCWarning(log_update) << "window not closed before quitting:" << e.what();
    } catch (...) {
        // close_window is the window's hook and may throw anything; the program quits all the same.
        qCWarning(log_update) << "window not closed before quitting: unknown exception";
    }
    Q_EMIT quit_wanted();
}

// ---- the upgrade ----------------------------------------------------------------------------

void UpdateFlow::do_update(const UpdateInfo& info, std::optional<QString> preloaded_zip) {
    if (options_.development_run) {
        on_update_failed(tr("开发模式不支持自动升级"));
        return;
    }
    if (info.download_url.isEmpty()) {
        on_update_failed(tr("升级包地址缺失"));
        return;
    }
    // Clears a cancel left by an earlier attempt; the same flag is read by the worker through
    // link.
    upd_cancel_.store(false);
    // In force mode the overlay shows the progress, so no dialog, and with it no cancel button, is
    // made.
    if (!force_mode_) {
        auto* dlg = new QProgressDialog(tr("正在下载升级包… 0%"), tr("取消"), 0, 100, window_);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->setWindowTitle(tr("正在升级"));
        dlg->setWindowModality(Qt::WindowModal);
        dlg->setMinimumDuration(0);
        // Without these two the dialog would reset and hide itself at 100; the flow closes it in
        // on_update_failed() or on_request_quit().
        dlg->setAutoClose(false);
        dlg->setAutoReset(false);
        dlg->setValue(0);
        dlg->setMinimumWidth(360);
        connect(dlg, &QProgressDialog::canceled, this, &UpdateFlow::on_upd_cancel);
        dlg->show();
        upd_dlg_ = dlg;
    }

    // Filled on the flow's thread and copied into the worker, which adds only zip_path, the one
    // value not known yet.
    InstallerParams params;
    const QString exe =
        options_.exe_path.isEmpty() ? QCoreApplication::applicationFilePath() : options_.exe_path;
    params.dst_dir = QFileInfo(exe).absolutePath();
    params.exe_path = QFileInfo(exe).absoluteFilePath();
    params.exe_name = QFileInfo(exe).fileName();
    params.old_pid = options_.pid != 0 ? options_.pid : QCoreApplication::applicationPid();
    params.marker_path = QDir(temp_root()).filePath(QStringLiteral("tvx_upd_marker.txt"));
    set_program_texts(params);

    const QString root = temp_root();
    const QByteArray pem = options_.public_pem;
    const auto start = options_.start_installer
                           ? options_.start_installer
                           : std::function<bool(const InstallerCommand&)>(start_installer_hidden);
    QThread* thread =
        QThread::create([link = link_, info, preloaded_zip, root, pem, params, start]() mutable {
            // Progress runs on one scale: 0 to 92 for the download, 94 for the check, 96 for a
            // package already at hand, 98 for the script and 100 once the installer has started.
            const auto progress = [&link](int percent, const QString& text) {
                post(link, [&](UpdateFlow* f) { Q_EMIT f->update_progress(percent, text); });
            };
            QString dir;
            // Whatever was downloaded or written for this attempt goes before the failure is
            // told, the background package included: nothing will install it now.
            const auto fail = [&link, &dir, &preloaded_zip](const QString& text) {
                discard_upgrade_dir(dir);
                if (preloaded_zip) {
                    discard_upgrade_dir(QFileInfo(*preloaded_zip).path());
                }
                post(link, [&](UpdateFlow* f) { Q_EMIT f->update_failed(text); });
            };
            try {
                dir = make_upgrade_dir(root, "tvx_upd_");
                if (dir.isEmpty()) {
                    throw std::runtime_error("no temporary folder");
                }
                QString zip = QDir(dir).filePath(package_name(info.download_url));
                // A background package deleted in the meantime is no error; the release is then
                // downloaded as usual.
                if (preloaded_zip && QFileInfo(*preloaded_zip).isFile()) {
                    // Verified when it was downloaded in the background.
                    zip = *preloaded_zip;
                    progress(96, tr("正在准备安装…"));
                } else {
                    const UpdateResult got = download_update(
                        info.download_url, zip, DOWNLOAD_TIMEOUT, USER_AGENT,
                        [&link, &progress](qint64 done, qint64 total) {
                            // Returning false ends the download. The flag is also passed to
                            // download_update() itself, next to the expected size.
                            if (link->cancel.load()) {
                                return false;
                            }
                            // 50 of 200 bytes gives 25; 190 of 200 would be 95 and is held at 92,
                            // leaving room for the later steps. An unknown total shows 0.
                            const int percent = total > 0 ? static_cast<int>(std::clamp<qint64>(
                                                                done * 100 / total, 0, 92))
                                                          : 0;
                            progress(percent, tr("正在下载升级包… %1%").arg(percent));
                            return true;
                        },
                        &link->cancel, info.size);
                    if (!got.ok) {
                        // A cancelled download also comes back as not ok, so the flag decides
                        // which text the user sees.
                        fail(link->cancel.load()
                                 ? tr("已取消升级")
                                 : tr("下载失败：") +
                                       update_failure_code(got.failure.value_or(Failure{})));
                        return;
                    }
                    progress(94, tr("正在校验升级包…"));
                    const UpdateResult checked = verify_update_package(
                        zip, info.download_url, VERIFY_TIMEOUT, USER_AGENT, pem);
                    if (!checked.ok) {
                        // Sent before the failure, so "稍后" is already on the overlay when
                        // on_update_failed() resets it and enables the buttons.
                        post(link, [](UpdateFlow* f) { Q_EMIT f->package_rejected(); });
                        fail(tr("升级包校验失败，已拒绝安装"));
                        return;
                    }
                }
                progress(98, tr("正在启动安装程序…"));
                params.zip_path = zip;
                const QString script_path = QDir(dir).filePath(installer_script_name());
                QFile script(script_path);
                if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    throw std::runtime_error("installer script not written");
                }
                // The three leading bytes are the UTF-8 byte order mark, which declares the
                // script's encoding; its texts are Chinese.
                const QByteArray text = "\xEF\xBB\xBF" + build_installer_script(params).toUtf8();
                // write() may only fill a buffer, so flush() is needed to notice a full disk
                // before a cut-off script is started.
                if (script.write(text) != text.size() || !script.flush()) {
                    throw std::runtime_error("installer script not written");
                }
                // Closed before the start, so the installer does not meet a file this program
                // still holds open.
                script.close();
                if (!start(installer_command(script_path))) {
                    throw std::runtime_error("installer not started");
                }
                progress(100, tr("正在关闭并安装…"));
                post(link, [](UpdateFlow* f) { Q_EMIT f->request_quit(); });
            } catch (const std::exception& e) {
                qCWarning(log_update) << "upgrade failed:" << e.what();
                // A cancel may be what broke the step, so it is told as a cancel and not as an
                // error.
                fail(link->cancel.load() ? tr("已取消升级") : tr("升级启动失败"));
            } catch (...) {
                // The injected start hook and the file calls run on this thread; anything they
                // throw is a failed upgrade.
                qCWarning(log_update) << "upgrade failed: unknown exception";
                fail(link->cancel.load() ? tr("已取消升级") : tr("升级启动失败"));
            }
        });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// Only raises the flag; the dialog and the files are dealt with once the worker notices it and
// reports through fail().
void UpdateFlow::on_upd_cancel() {
    upd_cancel_.store(true);
    toast(tr("正在取消升级…"));
}

void UpdateFlow::on_update_progress(int percent, const QString& text) {
    if (force_overlay_ != nullptr && force_overlay_->isVisible()) {
        force_overlay_->set_progress(percent, text);
        return;
    }
    if (upd_dlg_ != nullptr) {
        upd_dlg_->setLabelText(text);
        // Comes last because setValue() on a modal QProgressDialog processes events, and a slot
        // run from there may close the dialog.
        upd_dlg_->setValue(percent);
    }
}

// Ends a failed attempt, whether told by a worker or directly by do_update(). In force mode the
// overlay is unlocked for another try and brought forward again after FORCE_RETRY_MS.
void UpdateFlow::on_update_failed(const QString& text) {
    if (upd_dlg_ != nullptr) {
        upd_dlg_->close();
        upd_dlg_ = nullptr;
    }
    toast(text);
    if (force_mode_ && force_info_) {
        if (force_overlay_ != nullptr) {
            force_overlay_->reset_state();
        }
        // Copied, because leave_force_mode() may clear force_info_ before the timer fires. With
        // this as its context, the timer is dropped if the flow is destroyed first.
        const UpdateInfo info = *force_info_;
        QTimer::singleShot(FORCE_RETRY_MS, this, [this, info] {
            if (force_mode_) {  // not after "稍后"
                show_force_dialog(info);
            }
        });
    }
}

// The installer is running by now. The forced screen must go first, since it refuses to close by
// itself and the window is disabled under it.
void UpdateFlow::on_request_quit() {
    if (upd_dlg_ != nullptr) {
        upd_dlg_->close();
        upd_dlg_ = nullptr;
    }
    leave_force_mode();
    Q_EMIT window_close_wanted();
    Q_EMIT quit_wanted();
}

ForceUpdateOverlay* UpdateFlow::force_overlay() const {
    return force_overlay_;
}

QProgressDialog* UpdateFlow::progress_dialog() const {
    return upd_dlg_;
}

}  // namespace torvix
