/*
 * Takes an update from the check to the hand-over to the installer. Network and file work runs in
 * worker threads, which hold the shared Link and send signals through post; Qt queues these for
 * the handlers on the flow's own thread. _start_update_check leads to _on_update_ready, which
 * chooses between the force overlay, a background download and a notice. Once the user accepts,
 * each of these paths reaches _do_update, which ends in request_quit when the installer has
 * started and in update_failed otherwise.
 */
#include "update/update_flow.h"

#include "core/app_info.h"
#include "core/formatting.h"
#include "platform/child_process.h"
#include "update/force_update_overlay.h"
#include "update/installer_script.h"
#include "update/log_category.h"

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

constexpr int FORCE_RETRY_MS = 600;

QString mode_of(const UpdateInfo& info) {
    // Callers compare against lower-case words, so " Force " has to become "force" here. An unset
    // or blank mode is a notice.
    const QString mode = info.upgrade_mode.value_or(QString()).trimmed().toLower();
    return mode.isEmpty() ? QStringLiteral("notice") : mode;
}

// A new folder for one upgrade; kept after the program has quit (the installer reads it).
QString make_upgrade_dir(const QString& root, const char* prefix) {
    // QTemporaryDir replaces the X's with random characters, so two attempts do not share a
    // folder. Any prefix passed in must begin with "tvx_upd_", or discard_upgrade_dir will refuse
    // to delete the folder later.
    QTemporaryDir dir(QDir(root).filePath(QString::fromLatin1(prefix) + QStringLiteral("XXXXXX")));
    if (!dir.isValid()) {
        return {};
    }
    // Without this the folder would be deleted as `dir` goes out of scope, before the caller could
    // put anything into it.
    dir.setAutoRemove(false);
    return dir.path();
}

// An upgrade that ends before its installer starts leaves nothing behind: the folder made for it
// goes with what was downloaded into it. Only the program's own folders are ever deleted.
void discard_upgrade_dir(const QString& dir) {
    // An empty path comes from an attempt that failed before its folder was made. The name test
    // accepts both "tvx_upd_" and "tvx_upd_auto_" folders and stops the recursive delete for a
    // path such as the temporary root itself.
    if (dir.isEmpty() || !QFileInfo(dir).fileName().startsWith(QLatin1String("tvx_upd_"))) {
        return;
    }
    if (!QDir(dir).removeRecursively()) {
        qCWarning(log_update).noquote() << "upgrade folder not deleted:" << dir;
    }
}

QString package_name(const QString& url) {
    const QString name = QFileInfo(QUrl(url).path()).fileName();
    return name.isEmpty() ? QStringLiteral("update.zip") : name;
}

bool start_installer_hidden(const InstallerCommand& cmd) {
    return platform::start_detached_hidden(cmd.program, cmd.arguments);
}

}  // namespace

template <typename F>
void UpdateFlow::post(const std::shared_ptr<Link>& link, F&& emit_on_flow) {
    // The lock is held while the signal is emitted. The destructor clears `flow` under the same
    // mutex, so the object cannot go away in the middle of an emit; once the pointer is null,
    // later reports are dropped. Workers should reach the flow through here and not through a
    // captured `this`.
    QMutexLocker lock(&link->mutex);
    if (link->flow != nullptr) {
        emit_on_flow(link->flow);
    }
}

UpdateFlow::UpdateFlow(SettingsStore& store, std::atomic<bool>& force_pending, QWidget* window,
                       Options options, QObject* parent)
    : QObject(parent),
      link_(std::make_shared<Link>()),
      _upd_cancel(link_->cancel),
      store_(store),
      force_pending_(force_pending),
      window_(window),
      options_(std::move(options)) {
    // update_ready and auto_ready carry an UpdateInfo from a worker to the flow's thread. Qt
    // copies the argument into the queued event and needs the type registered for that.
    qRegisterMetaType<torvix::UpdateInfo>("torvix::UpdateInfo");
    // post drops whatever it is given while this is null, so it is set before any thread can be
    // started.
    link_->flow = this;

    connect(this, &UpdateFlow::update_ready, this, &UpdateFlow::_on_update_ready);
    connect(this, &UpdateFlow::auto_ready, this, &UpdateFlow::_show_ready_dialog);
    connect(this, &UpdateFlow::update_progress, this, &UpdateFlow::_on_update_progress);
    connect(this, &UpdateFlow::update_failed, this, &UpdateFlow::_on_update_failed);
    // The flag is kept besides telling the overlay, because the overlay may be replaced before the
    // next attempt; _show_force_dialog passes the permission on to the new one.
    connect(this, &UpdateFlow::package_rejected, this, [this] {
        if (_force_mode) {
            force_later_offered_ = true;
            if (_force_overlay != nullptr) {
                _force_overlay->offer_later();
            }
        }
    });
    connect(this, &UpdateFlow::request_quit, this, &UpdateFlow::_on_request_quit);
}

UpdateFlow::~UpdateFlow() {
    // Waits for a worker that is inside post at this moment. The lock is released again before the
    // threads are waited for: a check blocked on this mutex could not finish, and the wait would
    // run to its full limit.
    QMutexLocker lock(&link_->mutex);
    // The Link outlives the flow. Download and upgrade threads are not waited for below, but they
    // share ownership of it, so its mutex and cancel flag stay valid for them.
    link_->flow = nullptr;
    lock.unlock();
    // A check still running reports to nobody now; it is waited for a short while only (its
    // request ends by itself at its deadline, and the thread then deletes itself).
    for (const QPointer<QThread>& thread : check_threads_) {
        // A finished check deletes its own thread object, and the QPointer is null from then on.
        if (thread != nullptr) {
            thread->wait(CHECK_WAIT_MS);
        }
    }
    if (_force_overlay != nullptr) {
        _force_overlay->allow_close();
        delete _force_overlay;
    }
}

void UpdateFlow::toast(const QString& msg) {
    Q_EMIT message(msg);
}

QString UpdateFlow::temp_root() const {
    return options_.temp_dir.isEmpty() ? QDir::tempPath() : options_.temp_dir;
}

// ---- the check ------------------------------------------------------------------------------

QString UpdateFlow::_update_api_url() const {
    return version_request_url();
}

long long UpdateFlow::_get_check_interval() const {
    // An interval the service once sent, kept in the settings, takes the place of the built-in
    // one.
    return store_.update_check().interval.value_or(UPDATE_CHECK_INTERVAL);
}

void UpdateFlow::_start_update_check(bool force_check) {
    const auto checked = [this](bool done) { Q_EMIT check_state_changed(done); };
    checked(false);
    const double last = store_.update_check().last;
    const long long interval = _get_check_interval();
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    // With an interval of 3600 and a last check 600 seconds ago, nothing is requested. A zero or
    // negative interval, or force_check, skips this limit. boot_update_done is sent on this way
    // out too, so whoever waits for the check is not left waiting.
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
    const QString url = _update_api_url();
    // The checker and the address are copied in, and the flow is reached only through `link`, so
    // the request may outlast the flow.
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
            qCWarning(log_update) << "update check failed: unknown exception";
        }
        // Both signals go out under one lock and in this order, so the offer is queued ahead of
        // boot_update_done. force_pending_ is set before either of them: code that reacts to the
        // end of the check can already see that a forced update is coming.
        post(link, [&offer](UpdateFlow* f) {
            if (offer) {
                if (mode_of(*offer) == u"force") {
                    f->force_pending_.store(true);
                }
                Q_EMIT f->update_ready(*offer);
            }
            Q_EMIT f->boot_update_done();
        });
    });
    // Without a thread the check ends at once, with the same two signals as a check that was
    // skipped.
    if (thread == nullptr) {
        checked(true);
        Q_EMIT boot_update_done();
        return;
    }
    thread->setObjectName(QStringLiteral("update-check"));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Threads that have deleted themselves leave null entries behind; dropping them keeps the list
    // from growing with repeated checks.
    check_threads_.removeAll(nullptr);
    check_threads_.append(thread);
    thread->start();
}

// ---- the offer ------------------------------------------------------------------------------

void UpdateFlow::_on_update_ready(const UpdateInfo& info) {
    // Saved before the mode is acted on, because the notice dialog blocks this handler until it is
    // answered.
    if (info.check_interval) {
        store_.set_update_check_interval(*info.check_interval);
        Q_EMIT settings_changed();
    }
    // Any word other than "force" and "auto" ends in the plain notice, so a mode this program does
    // not know still reaches the user.
    const QString mode = mode_of(info);
    if (mode == u"force") {
        force_pending_.store(true);
        _show_force_dialog(info);
    } else if (mode == u"auto") {
        _auto_prepare_update(info);
    } else {
        _show_update_dialog(info);
    }
}

QString UpdateFlow::notice_text(const UpdateInfo& info) {
    return QStringLiteral("发现新版本 %1（当前 %2）")
        .arg(info.latest.value_or(QString()), QString::fromUtf8(APP_VERSION));
}

QString UpdateFlow::notice_informative_text(const UpdateInfo& info) {
    QStringList parts;
    // A size of 0 means the service gave none, so no line is shown for it. With neither a size nor
    // notes, the text is just the question whether to upgrade.
    if (info.size > 0) {
        parts << QStringLiteral("安装包大小：") + fmt_mb(static_cast<double>(info.size));
    }
    if (!info.release_notes.trimmed().isEmpty()) {
        parts << QStringLiteral("更新内容：\n") + info.release_notes;
    }
    return parts.isEmpty() ? QStringLiteral("是否立即升级？") : parts.join(QStringLiteral("\n\n"));
}

void UpdateFlow::_show_update_dialog(const UpdateInfo& info) {
    try {
        QMessageBox box(QMessageBox::Information, QStringLiteral("发现新版本"), notice_text(info),
                        QMessageBox::NoButton, window_);
        box.setInformativeText(notice_informative_text(info));
        QPushButton* now = box.addButton(QStringLiteral("立即升级"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("稍后"), QMessageBox::RejectRole);
        box.exec();
        // Any other way of closing the box changes nothing and records no refusal, so a later
        // check can offer the same version again.
        if (box.clickedButton() == now) {
            _do_update(info);
        }
    } catch (const std::exception& e) {
        qCWarning(log_update) << "update notice failed:" << e.what();
    } catch (...) {
        qCWarning(log_update) << "update notice failed: unknown exception";
    }
}

void UpdateFlow::_auto_prepare_update(const UpdateInfo& info) {
    // No package is fetched in a development run. The notice is shown instead, and accepting it
    // ends in the refusal at the start of _do_update.
    if (options_.development_run) {
        _show_update_dialog(info);
        return;
    }
    toast(
        QStringLiteral("发现新版本 %1，正在后台下载升级包…").arg(info.latest.value_or(QString())));
    // Forgets the path from an earlier offer, so it cannot be installed under the new version's
    // name while this download runs.
    _auto_zip.reset();
    _auto_info = info;
    const QString root = temp_root();
    const QByteArray pem = options_.public_pem;
    // Everything the thread needs is captured by value. It may still be downloading when the flow
    // is destroyed, and its reports are then dropped by post.
    QThread* thread = QThread::create([link = link_, info, root, pem] {
        QString dir;
        try {
            if (info.download_url.isEmpty()) {
                post(link, [](UpdateFlow* f) {
                    Q_EMIT f->update_failed(QStringLiteral("升级包地址缺失"));
                });
                return;
            }
            dir = make_upgrade_dir(root, "tvx_upd_auto_");
            if (dir.isEmpty()) {
                return;
            }
            const QString zip = QDir(dir).filePath(package_name(info.download_url));
            // There is no progress callback and no cancel flag, so this download runs until it is
            // done, fails or meets its deadline. info.size limits the body; 0 means
            // PACKAGE_CEILING.
            const UpdateResult got = download_update(info.download_url, zip, DOWNLOAD_TIMEOUT,
                                                     USER_AGENT, {}, nullptr, info.size);
            if (!got.ok) {
                discard_upgrade_dir(dir);
                post(link, [](UpdateFlow* f) {
                    Q_EMIT f->update_failed(QStringLiteral("后台下载升级包失败，请稍后重试"));
                });
                return;
            }
            // This is the one verification a background package gets: _do_update installs a
            // preloaded file without checking it again. The path must therefore not be published
            // before this has succeeded.
            const UpdateResult checked =
                verify_update_package(zip, info.download_url, VERIFY_TIMEOUT, USER_AGENT, pem);
            if (!checked.ok) {
                discard_upgrade_dir(dir);
                post(link, [](UpdateFlow* f) {
                    Q_EMIT f->update_failed(QStringLiteral("升级包校验失败，已拒绝安装"));
                });
                return;
            }
            post(link, [&](UpdateFlow* f) {
                f->_auto_zip = zip;  // read on the GUI thread only after auto_ready arrives
                Q_EMIT f->auto_ready(info);
            });
        } catch (const std::exception& e) {
            discard_upgrade_dir(dir);
            qCWarning(log_update) << "background download of the update failed:" << e.what();
        } catch (...) {
            discard_upgrade_dir(dir);
            qCWarning(log_update) << "background download of the update failed: unknown exception";
        }
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void UpdateFlow::_show_ready_dialog(const UpdateInfo& info) {
    if (auto_offered_) {
        return;
    }
    // Set before the dialog opens, because exec runs an event loop in which another auto_ready may
    // be delivered. The offer is made once per run.
    auto_offered_ = true;
    try {
        QMessageBox box(QMessageBox::Information, QStringLiteral("升级包已就绪"),
                        QStringLiteral("新版本 %1 已下载完成，是否立即安装？")
                            .arg(info.latest.value_or(QString())),
                        QMessageBox::NoButton, window_);
        box.setInformativeText(QStringLiteral("安装时程序会自动重启，你的设置会保留。"));
        QPushButton* now = box.addButton(QStringLiteral("立即安装"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("稍后"), QMessageBox::RejectRole);
        box.exec();
        if (box.clickedButton() == now) {
            // From here the upgrade thread looks after the package folder and deletes it if the
            // attempt fails.
            _do_update(info, _auto_zip);
        } else if (_auto_zip) {
            // Nothing offers it again in this run; the next one downloads the release afresh.
            discard_upgrade_dir(QFileInfo(*_auto_zip).path());
            _auto_zip.reset();
        }
    } catch (const std::exception& e) {
        qCWarning(log_update) << "update ready notice failed:" << e.what();
    } catch (...) {
        qCWarning(log_update) << "update ready notice failed: unknown exception";
    }
}

// ---- force mode -----------------------------------------------------------------------------

void UpdateFlow::_limit_app_for_force(bool on) {
    // A flow may have been made without a window. leave_force_mode undoes this call, so the two
    // have to stay paired.
    if (window_ != nullptr) {
        window_->setEnabled(!on);
    }
}

void UpdateFlow::_show_force_dialog(const UpdateInfo& info) {
    _limit_app_for_force(true);
    _force_mode = true;
    // Kept for _on_update_failed, which shows the same offer again after a failed attempt.
    _force_info = info;
    Q_EMIT force_screen_shown();
    // This runs again after each failed forced attempt. A visible overlay is used as it is; a
    // hidden one is replaced, with deleteLater keeping the old object alive until control is back
    // in the event loop.
    if (_force_overlay == nullptr || !_force_overlay->isVisible()) {
        if (_force_overlay != nullptr) {
            _force_overlay->allow_close();
            _force_overlay->deleteLater();
        }
        _force_overlay = new ForceUpdateOverlay(
            info, [this, info] { _force_begin_upgrade(info); }, [this] { _force_quit(); },
            [this] { _force_later(); }, window_);
        // A package rejected earlier in this force mode has already earned the user the way out,
        // so the new overlay starts with it.
        if (force_later_offered_) {
            _force_overlay->offer_later();
        }
    }
    if (!_force_overlay->isVisible()) {
        _force_overlay->show();
    }
    _force_overlay->raise();
    _force_overlay->activateWindow();
}

void UpdateFlow::_force_begin_upgrade(const UpdateInfo& info) {
    _do_update(info);
}

void UpdateFlow::leave_force_mode() {
    // Besides ending the mode, this stops a retry that is already scheduled: the timer in
    // _on_update_failed tests the flag when it fires. The function is also called when no force
    // mode is on, and then finds no overlay to close.
    _force_mode = false;
    force_later_offered_ = false;
    _force_info.reset();
    if (_force_overlay != nullptr) {
        _force_overlay->allow_close();
        _force_overlay->close();
        // The overlay's own "later" and "quit" callbacks lead here. Deleting it at once would
        // destroy an object whose call is still on the stack.
        _force_overlay->deleteLater();
        _force_overlay = nullptr;
    }
    _limit_app_for_force(false);
}

void UpdateFlow::_force_later() {
    // The window is enabled again and the pending flag cleared before window_released is sent, so
    // listeners find the program usable.
    leave_force_mode();
    force_pending_.store(false);
    Q_EMIT window_released();
}

void UpdateFlow::_force_quit() {
    try {
        leave_force_mode();
        Q_EMIT window_close_wanted();
    } catch (const std::exception& e) {
        // The program quits all the same.
        qCWarning(log_update) << "window not closed before quitting:" << e.what();
    } catch (...) {
        qCWarning(log_update) << "window not closed before quitting: unknown exception";
    }
    Q_EMIT quit_wanted();
}

// ---- the upgrade ----------------------------------------------------------------------------

void UpdateFlow::_do_update(const UpdateInfo& info, std::optional<QString> preloaded_zip) {
    // This refusal and the next go through _on_update_failed like any other failure, so in force
    // mode the overlay is reset and offered again.
    if (options_.development_run) {
        _on_update_failed(QStringLiteral("开发模式不支持自动升级"));
        return;
    }
    if (info.download_url.isEmpty()) {
        _on_update_failed(QStringLiteral("升级包地址缺失"));
        return;
    }
    // Cleared before the thread starts. A cancel left over from an earlier attempt would otherwise
    // stop this one at its first chunk.
    _upd_cancel.store(false);
    // In force mode the overlay shows the progress, and no dialog with a cancel button is made.
    if (!_force_mode) {
        auto* dlg = new QProgressDialog(QStringLiteral("正在下载升级包… 0%"),
                                        QStringLiteral("取消"), 0, 100, window_);
        // The dialog deletes itself when it is closed, so the handlers that close it also set
        // _upd_dlg to null.
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->setWindowTitle(QStringLiteral("正在升级"));
        dlg->setWindowModality(Qt::WindowModal);
        dlg->setMinimumDuration(0);
        // By default QProgressDialog resets and hides itself on reaching its maximum. With both
        // switched off it stays up at 100 until _on_request_quit closes it.
        dlg->setAutoClose(false);
        dlg->setAutoReset(false);
        dlg->setValue(0);
        dlg->setMinimumWidth(360);
        connect(dlg, &QProgressDialog::canceled, this, &UpdateFlow::_on_upd_cancel);
        dlg->show();
        _upd_dlg = dlg;
    }

    // The installer's parameters are collected here, on the flow's thread, and copied into the
    // worker. zip_path is still open at this point, because the worker decides which package is
    // used.
    InstallerParams params;
    const QString exe =
        options_.exe_path.isEmpty() ? QCoreApplication::applicationFilePath() : options_.exe_path;
    params.dst_dir = QFileInfo(exe).absolutePath();
    params.exe_path = QFileInfo(exe).absoluteFilePath();
    params.exe_name = QFileInfo(exe).fileName();
    // A pid of 0 in the options means that none was given, and the running process is taken.
    params.old_pid = options_.pid != 0 ? options_.pid : QCoreApplication::applicationPid();
    params.marker_path = QDir(temp_root()).filePath(QStringLiteral("tvx_upd_marker.txt"));
    set_program_texts(params);

    const QString root = temp_root();
    const QByteArray pem = options_.public_pem;
    // options_ belongs to the flow, so the starter is copied out for the thread. A starter given
    // in the options replaces the hidden detached start.
    const auto start = options_.start_installer
                           ? options_.start_installer
                           : std::function<bool(const InstallerCommand&)>(start_installer_hidden);
    // The captured values are the thread's own copies; `mutable` is there so that it can fill in
    // params.zip_path.
    QThread* thread =
        QThread::create([link = link_, info, preloaded_zip, root, pem, params, start]() mutable {
            const auto progress = [&link](int percent, const QString& text) {
                post(link, [&](UpdateFlow* f) { Q_EMIT f->update_progress(percent, text); });
            };
            // Declared before `fail`, which refers to it. If the attempt fails before the folder
            // is made, `dir` is still empty and discard_upgrade_dir does nothing with it.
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
                // Made even for a preloaded package, because the installer script is written into
                // it.
                dir = make_upgrade_dir(root, "tvx_upd_");
                if (dir.isEmpty()) {
                    throw std::runtime_error("no temporary folder");
                }
                QString zip = QDir(dir).filePath(package_name(info.download_url));
                // The background package may have disappeared while the dialog was open. In that
                // case it is downloaded and verified again like any other.
                if (preloaded_zip && QFileInfo(*preloaded_zip).isFile()) {
                    // Verified when it was downloaded in the background.
                    zip = *preloaded_zip;
                    progress(96, QStringLiteral("正在准备安装…"));
                } else {
                    const UpdateResult got = download_update(
                        info.download_url, zip, DOWNLOAD_TIMEOUT, USER_AGENT,
                        [&link, &progress](qint64 done, qint64 total) {
                            if (link->cancel.load()) {
                                return false;
                            }
                            // The download takes up 0 to 92 of the bar: 30 of 120 MB gives 25, and
                            // a complete file gives 100, cut to 92. The later steps report 94 to
                            // 100, so the bar does not run backwards. Without an announced total
                            // it stays at 0.
                            const int percent = total > 0 ? static_cast<int>(std::clamp<qint64>(
                                                                done * 100 / total, 0, 92))
                                                          : 0;
                            progress(percent, QStringLiteral("正在下载升级包… %1%").arg(percent));
                            return true;
                        },
                        &link->cancel, info.size);
                    if (!got.ok) {
                        fail(link->cancel.load() ? QStringLiteral("已取消升级")
                                                 : QStringLiteral("下载失败：") + got.reason);
                        return;
                    }
                    progress(94, QStringLiteral("正在校验升级包…"));
                    const UpdateResult checked = verify_update_package(
                        zip, info.download_url, VERIFY_TIMEOUT, USER_AGENT, pem);
                    if (!checked.ok) {
                        // Sent ahead of update_failed, so that the permission to postpone is
                        // recorded before the failure handler brings the overlay back.
                        post(link, [](UpdateFlow* f) { Q_EMIT f->package_rejected(); });
                        fail(QStringLiteral("升级包校验失败，已拒绝安装"));
                        return;
                    }
                }
                progress(98, QStringLiteral("正在启动安装程序…"));
                params.zip_path = zip;
                const QString script_path = QDir(dir).filePath(installer_script_name());
                QFile script(script_path);
                if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    throw std::runtime_error("installer script not written");
                }
                // The leading bytes are the UTF-8 byte order mark. They mark the script as UTF-8,
                // which matters when the paths or texts in it go beyond ASCII.
                const QByteArray text = "\xEF\xBB\xBF" + build_installer_script(params).toUtf8();
                // A short write or a failed flush ends the attempt here, because a script cut off
                // in the middle must not be started.
                if (script.write(text) != text.size() || !script.flush()) {
                    throw std::runtime_error("installer script not written");
                }
                // Closed before the start, so the other process finds a complete file that this
                // one no longer holds open.
                script.close();
                // Up to this point a failure deletes the attempt's folders. Once the installer has
                // started they have to stay, since it reads the script and the package from them.
                if (!start(installer_command(script_path))) {
                    throw std::runtime_error("installer not started");
                }
                progress(100, QStringLiteral("正在关闭并安装…"));
                // The worker does not quit the program itself; closing windows belongs to the
                // flow's thread.
                post(link, [](UpdateFlow* f) { Q_EMIT f->request_quit(); });
            } catch (const std::exception& e) {
                qCWarning(log_update) << "upgrade failed:" << e.what();
                fail(link->cancel.load() ? QStringLiteral("已取消升级")
                                         : QStringLiteral("升级启动失败"));
            } catch (...) {
                qCWarning(log_update) << "upgrade failed: unknown exception";
                fail(link->cancel.load() ? QStringLiteral("已取消升级")
                                         : QStringLiteral("升级启动失败"));
            }
        });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void UpdateFlow::_on_upd_cancel() {
    // _upd_cancel refers to the flag in the Link, which the download thread watches. The attempt
    // is not over yet: the worker notices the flag, cleans up and reports through update_failed.
    _upd_cancel.store(true);
    toast(QStringLiteral("正在取消升级…"));
}

void UpdateFlow::_on_update_progress(int percent, const QString& text) {
    // A visible overlay takes the report, otherwise the dialog does. A report queued before the
    // dialog was closed finds neither and is dropped.
    if (_force_overlay != nullptr && _force_overlay->isVisible()) {
        _force_overlay->set_progress(percent, text);
        return;
    }
    if (_upd_dlg != nullptr) {
        _upd_dlg->setLabelText(text);
        _upd_dlg->setValue(percent);
    }
}

void UpdateFlow::_on_update_failed(const QString& text) {
    if (_upd_dlg != nullptr) {
        _upd_dlg->close();
        _upd_dlg = nullptr;
    }
    toast(text);
    // A failure does not end force mode. The overlay goes back to its starting state at once, and
    // the offer is shown again after FORCE_RETRY_MS.
    if (_force_mode && _force_info) {
        if (_force_overlay != nullptr) {
            _force_overlay->reset_state();
        }
        // A copy, because leave_force_mode may clear _force_info before the timer fires.
        const UpdateInfo info = *_force_info;
        // Passing `this` as the context object drops the timer if the flow is destroyed first.
        QTimer::singleShot(FORCE_RETRY_MS, this, [this, info] {
            if (_force_mode) {  // not after "稍后"
                _show_force_dialog(info);
            }
        });
    }
}

void UpdateFlow::_on_request_quit() {
    if (_upd_dlg != nullptr) {
        _upd_dlg->close();
        _upd_dlg = nullptr;
    }
    // Comes before the two signals: it enables the window and takes the overlay away, so neither
    // stands in the way when the window is asked to close. quit_wanted is sent last.
    leave_force_mode();
    Q_EMIT window_close_wanted();
    Q_EMIT quit_wanted();
}

}  // namespace torvix
