// The update flow against a loopback update service with packages signed by a key made for the
// test run: notice, auto and force modes, the upgrade's progress, cancel, refusals and failures.
#include "support/temp_app.h"
#include "update/installer_script.h"
#include "update/loopback_http_server.h"
#include "update/test_keys.h"
#include "update/zip_writer.h"
#include "update_ui/force_update_overlay.h"
#include "update_ui/update_flow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace torvix {
namespace {

using test::CannedReply;
using test::LoopbackHttpServer;
using test::TestSigningKey;

// The body is a short word and not a package, so a test using this reply sees how the flow handles
// the status code, as in "下载失败：download:http_404".
CannedReply status(int code) {
    CannedReply r;
    r.status = code;
    r.body = "error";
    return r;
}

// The data opens with the ZIP signature but is no real archive. That is enough where the installer
// start is replaced, because there the package is only downloaded, checked and compared, never
// unpacked.
QByteArray package_bytes() {
    QByteArray data("PK\x03\x04 the next version ");
    for (int i = 0; i < 300000; ++i) {
        // The cast keeps the low byte, so i = 9 gives 279 and stores 23. The pattern repeats after
        // 256 bytes and is the same in each run. With the 22 bytes in front, the package is 300022
        // bytes long.
        data.append(char(i * 31));
    }
    return data;
}

// A picture that cannot be saved fails the test but does not stop it, since EXPECT lets the checks
// after it go on.
void save_shot(QWidget* w, const char* name) {
    QDir().mkpath(TORVIX_BUILD_DIR "/screens");
    EXPECT_TRUE(w->grab().save(QStringLiteral(TORVIX_BUILD_DIR "/screens/") + name));
}

// What a message box showed, and which button the test pressed.
struct BoxSeen {
    QString title;
    QString text;
    QString informative;
    QStringList buttons;
};

// Answers the next modal message box by pressing the button named `choice`.
void answer_next_box(const QString& choice, BoxSeen* seen, const char* shot = nullptr) {
    // A message box holds up its caller in an event loop of its own, so the answer must be
    // arranged before the call that opens the box. The timer fires inside that loop. `seen` has to
    // stay alive until a box has been answered.
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, [poll, choice, seen, shot] {
        // The cast gives null both when nothing is modal and when the modal widget is another kind
        // of dialog, such as the progress dialog. In either case the timer tries again 20 ms
        // later.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        // Stopping first keeps a second tick from answering the same box while the screenshot or
        // the click is being handled. The timer is deleted later because this code runs in its own
        // timeout.
        poll->stop();
        poll->deleteLater();
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->informative = box->informativeText();
        for (QAbstractButton* b : box->buttons()) {
            seen->buttons << b->text();
        }
        if (shot != nullptr) {
            save_shot(box, shot);
        }
        // The texts were all collected before this loop, because the click closes the box. The
        // return keeps the loop from touching buttons after that.
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == choice) {
                b->click();
                return;
            }
        }
        // Without a matching button the box is still closed, so a changed button text shows up as
        // a failed expectation and not as a test that hangs.
        box->reject();
    });
    poll->start(20);
}

// Each test gets its own service, temporary folder, window, settings and flow, while the signing
// key is shared by the suite. The flow's signals are turned into plain lists and counters, so a
// test can check both what happened and in which order.
class UpdateFlowTest : public ::testing::Test {
protected:
    // The key is made once, before the first test, because each fixture needs its public half for
    // the flow's options and publish() signs with the same key.
    static void SetUpTestSuite() { key_ = new TestSigningKey(); }
    static void TearDownTestSuite() {
        delete key_;
        key_ = nullptr;
    }
    static TestSigningKey* key_;

    UpdateFlowTest() {
        window.resize(900, 600);
        // The window has to be visible for the forced screen to cover its frame; a hidden window
        // gets a different placement.
        window.show();
        UpdateFlow::Options o;
        o.public_pem = key_->public_pem();
        // Nothing is launched here. The command is kept as one line, program first and then the
        // arguments, and `installer_starts` decides whether the flow is told that the start
        // worked.
        o.start_installer = [this](const InstallerCommand& cmd) {
            started << cmd.program + " " + cmd.arguments.join(' ');
            return installer_starts;
        };
        o.exe_path = QDir(tmp.path()).filePath("app/torvix-compressor");
        // A fixed process id that a test can look for in the written installer script.
        o.pid = 4242;
        o.temp_dir = tmp.path();
        // The flow works on the fixture's own `settings` and `force_pending`, so tests read the
        // results straight from these members.
        flow = std::make_unique<UpdateFlow>(settings, force_pending, &window, o);
        UpdateFlow* f = flow.get();
        // The flow is also the context object of these connections, so they end with it and no
        // handler runs on a fixture whose flow is gone.
        QObject::connect(f, &UpdateFlow::message, f, [this](const QString& m) { toasts << m; });
        QObject::connect(f, &UpdateFlow::settings_changed, f, [this] { ++saves; });
        QObject::connect(f, &UpdateFlow::force_screen_shown, f, [this] { ++splash_closes; });
        // These three signals share one list because their order matters: an upgrade has to give
        // "close" before "quit", while putting a forced update off gives "show window" alone.
        QObject::connect(f, &UpdateFlow::window_released, f, [this] { steps << "show window"; });
        QObject::connect(f, &UpdateFlow::window_close_wanted, f, [this] { steps << "close"; });
        QObject::connect(f, &UpdateFlow::quit_wanted, f, [this] { steps << "quit"; });
    }

    // The package and its proof on the service; `sign_other` signs different bytes.
    void publish(const QByteArray& data, bool sign_other = false, bool announce_length = true) {
        // The manifest always carries the hash of the bytes really served. With `sign_other` the
        // hash therefore still matches and the signature alone is wrong, so a refusal proves that
        // the signature is checked. Calling this again replaces the earlier replies, which is how
        // tests repair a failing service.
        CannedReply pkg;
        pkg.body = data;
        pkg.send_content_length = announce_length;
        server.set("/pkg/update.zip", pkg);
        CannedReply sig;
        sig.body = key_->sign(sign_other ? data + "tampered" : data);
        server.set("/pkg/update.zip.sig", sig);
        CannedReply manifest;
        // The raw strings put the quotes around the hash: for a hash ab12 the body is {"sha256":
        // "ab12"}.
        manifest.body = R"({"sha256": ")" + test::sha256_hex(data) + R"("})";
        server.set("/pkg/update.zip.manifest.json", manifest);
    }
    // Only the package address is given; the flow finds the signature and the manifest beside it
    // by itself. A size of 0 means that the size is not known, and the notice then leaves the size
    // out.
    UpdateInfo offer(const char* mode, qint64 size = 0) const {
        UpdateInfo info;
        info.update = true;
        info.latest = QStringLiteral("2.11");
        info.upgrade_mode = QString::fromLatin1(mode);
        info.download_url = server.url("/pkg/update.zip");
        info.size = size;
        return info;
    }
    // The installer scripts written below the temporary folder.
    QStringList scripts() const {
        // The search goes into subfolders because each attempt writes its script into a folder of
        // its own below the temporary one.
        QStringList found;
        QDirIterator it(tmp.path(), {installer_script_name()}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            found << it.next();
        }
        return found;
    }
    // The folders the upgrades made in the temporary folder, with what is in them.
    QStringList attempt_folders() const {
        // An entry reads like "tvx_upd_x: update.zip", so a failed comparison shows what was left.
        // An empty folder still gives an entry and counts as a leftover. The pattern also matches
        // the "tvx_upd_auto_" folders of background downloads.
        QStringList found;
        const QDir root(tmp.path());
        for (const QString& name :
             root.entryList({QStringLiteral("tvx_upd_*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            found << name + QStringLiteral(": ") +
                         QDir(root.filePath(name))
                             .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                             .join(u',');
        }
        return found;
    }
    // The wait keeps the event loop running, which the flow's signals, timers and deferred
    // deletions need. It ends as soon as the condition holds, so the limit costs time only when a
    // test fails.
    static bool wait(const std::function<bool()>& done, int ms = 20000) {
        return QTest::qWaitFor(done, ms);
    }

    LoopbackHttpServer server;
    QTemporaryDir tmp;
    QWidget window;
    SettingsStore settings;
    std::atomic<bool> force_pending{false};
    QStringList toasts;
    QStringList steps;
    QStringList started;
    int saves = 0;
    int splash_closes = 0;
    bool installer_starts = true;
    // Declared last and so destroyed first, while the window, the settings, the flag and the lists
    // that its handlers write to still exist.
    std::unique_ptr<UpdateFlow> flow;
};

TestSigningKey* UpdateFlowTest::key_ = nullptr;

TEST_F(UpdateFlowTest, TheNoticeSaysWhatIsOfferedAndLaterChangesNothing) {
    struct Case {
        qint64 size;
        const char* notes;
        const char* informative;
    };
    // 73400320 bytes are 70 times 1048576 and read "70.0 MB"; 61440 bytes are 60 times 1024 and
    // read "60 KB". Notes made only of spaces count as no notes. The question stands alone when
    // there is neither a size nor notes.
    const QList<Case> cases{
        {0, "", "是否立即升级？"},
        {0, "  ", "是否立即升级？"},
        {73400320, "", "安装包大小：70.0 MB"},
        {73400320, "修复若干问题", "安装包大小：70.0 MB\n\n更新内容：\n修复若干问题"},
        {0, "修复若干问题", "更新内容：\n修复若干问题"},
        {61440, "", "安装包大小：60 KB"},  // a patch-sized package reads in KB like every size
    };
    for (const Case& c : cases) {
        UpdateInfo info = offer("notice", c.size);
        info.release_notes = QString::fromUtf8(c.notes);
        EXPECT_EQ(UpdateFlow::notice_informative_text(info), QString::fromUtf8(c.informative));
    }
    // An empty mode is handled like "notice". The negative interval comes with the same offer, to
    // show that it is stored although the user puts the update off.
    UpdateInfo info = offer("", 73400320);
    info.check_interval = -5;
    BoxSeen seen;
    answer_next_box("稍后", &seen, "update_notice.png");
    flow->on_update_ready(info);
    EXPECT_EQ(seen.title, "发现新版本");
    EXPECT_TRUE(seen.text.startsWith("发现新版本 2.11（当前 ")) << seen.text.toStdString();
    EXPECT_EQ(seen.buttons, (QStringList{"立即升级", "稍后"}));
    EXPECT_EQ(settings.update_check().interval, 0) << "a negative interval is stored as 0";
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(flow->progress_dialog(), nullptr);
}

TEST_F(UpdateFlowTest, AnUpgradeDownloadsVerifiesWritesTheScriptAndQuits) {
    const QByteArray data = package_bytes();
    publish(data);
    // The spy must exist before the offer is made, or the first progress reports would be missed.
    QSignalSpy progress(flow.get(), &UpdateFlow::update_progress);
    BoxSeen seen;
    answer_next_box("立即升级", &seen);
    flow->on_update_ready(offer("notice", data.size()));
    ASSERT_NE(flow->progress_dialog(), nullptr) << "the progress dialog opens at once";
    EXPECT_EQ(flow->progress_dialog()->windowTitle(), "正在升级");
    save_shot(flow->progress_dialog(), "update_progress.png");
    ASSERT_TRUE(wait([&] { return steps.contains("quit"); }));

    EXPECT_EQ(steps, (QStringList{"close", "quit"})) << "the window closes before the quit";
    EXPECT_EQ(flow->progress_dialog(), nullptr);
    QList<int> percents;
    QStringList texts;
    for (const QList<QVariant>& args : progress) {
        percents << args.at(0).toInt();
        texts << args.at(1).toString();
    }
    // At least one download report and the three closing steps are needed; this also keeps the
    // index `size() - 4` below from going negative.
    ASSERT_GE(percents.size(), 4);
    EXPECT_EQ(percents.mid(percents.size() - 3), (QList<int>{94, 98, 100}));
    // All but the last three reports belong to the download, which may use the bar only up to 92.
    // The text must show the same number as the bar.
    for (int i = 0; i < percents.size() - 3; ++i) {
        EXPECT_LE(percents[i], 92);
        EXPECT_EQ(texts[i], QStringLiteral("正在下载升级包… %1%").arg(percents[i]));
    }
    EXPECT_EQ(percents[percents.size() - 4], 92) << "the download ends at 92";
    EXPECT_EQ(texts.mid(texts.size() - 3),
              (QStringList{"正在校验升级包…", "正在启动安装程序…", "正在关闭并安装…"}));

    const QStringList written = scripts();
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(QFileInfo(written[0]).dir().dirName().startsWith("tvx_upd_"));
    const QByteArray script = test::read_file(written[0]);
    EXPECT_TRUE(script.startsWith("\xEF\xBB\xBF")) << "UTF-8 with a byte-order mark";
    // The script and the package share one folder, so the installer finds both there and can
    // remove them together.
    const QString package = QFileInfo(written[0]).dir().filePath("update.zip");
    EXPECT_TRUE(script.contains(package.toUtf8()));
    EXPECT_TRUE(script.contains("4242"));
    EXPECT_EQ(test::read_file(package), data);
    // The expected command is built from the script that was found on disk, which proves that the
    // flow started this very script.
    const InstallerCommand cmd = installer_command(written[0]);
    EXPECT_EQ(started, QStringList{cmd.program + " " + cmd.arguments.join(' ')});
}

TEST_F(UpdateFlowTest, WithoutALengthTheBarStaysAtZeroUntilTheCheck) {
    const QByteArray data = package_bytes();
    // The signature is right and only the length is left out. The offer below names no size
    // either, so the flow has no total from which to work out a percentage.
    publish(data, false, false);
    QSignalSpy progress(flow.get(), &UpdateFlow::update_progress);
    // Calling do_update() directly skips the notice, so no box has to be answered.
    flow->do_update(offer("notice"));
    ASSERT_TRUE(wait([&] { return steps.contains("quit"); }));
    QList<int> percents;
    for (const QList<QVariant>& args : progress) {
        percents << args.at(0).toInt();
    }
    ASSERT_GE(percents.size(), 4);
    for (int i = 0; i < percents.size() - 3; ++i) {
        EXPECT_EQ(percents[i], 0);
    }
    EXPECT_EQ(percents.mid(percents.size() - 3), (QList<int>{94, 98, 100}));
}

TEST_F(UpdateFlowTest, ACancelDuringTheDownloadEndsItAndTheProgramRuns) {
    // The reply trickles on without end, so the download cannot finish before the test presses
    // cancel.
    CannedReply drip;
    drip.drip_ms = 50;
    drip.endless = true;
    drip.send_content_length = false;
    server.set("/pkg/update.zip", drip);
    flow->do_update(offer("notice"));
    ASSERT_NE(flow->progress_dialog(), nullptr);
    QTest::qWait(200);
    QPushButton* cancel = nullptr;
    // QProgressDialog has no getter for its cancel button, so the button is looked up by its text.
    for (QPushButton* b : flow->progress_dialog()->findChildren<QPushButton*>()) {
        if (b->text() == "取消") {
            cancel = b;
        }
    }
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // This message is there as soon as the click returns. The one waited for next comes only after
    // the download has really ended.
    EXPECT_EQ(toasts.value(0), "正在取消升级…");
    ASSERT_TRUE(wait([&] { return toasts.contains("已取消升级"); }, 5000));
    EXPECT_EQ(flow->progress_dialog(), nullptr);
    EXPECT_TRUE(steps.isEmpty()) << "the program keeps running";
    EXPECT_TRUE(scripts().isEmpty());
    EXPECT_EQ(attempt_folders(), QStringList()) << "nothing of the attempt is left";
}

TEST_F(UpdateFlowTest, RefusalsAndFailuresTellWhy) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        UpdateInfo info;
        const char* toast;
    };
    const QByteArray data = package_bytes();
    UpdateInfo no_url = offer("notice");
    no_url.download_url.clear();
    // The cases share one flow and one service and must run in this order. The second switches off
    // the development run set by the first, and the last publishes a good package again after the
    // 404, so that only the installer start can fail.
    const QList<Case> cases{
        {"development run", [&] { flow->options().development_run = true; }, offer("notice"),
         "开发模式不支持自动升级"},
        {"no package address", [&] { flow->options().development_run = false; }, no_url,
         "升级包地址缺失"},
        {"tampered package", [&] { publish(data, true); }, offer("notice"),
         "升级包校验失败，已拒绝安装"},
        {"missing package", [&] { server.set("/pkg/update.zip", status(404)); }, offer("notice"),
         "下载失败：download:http_404"},
        {"installer does not start",
         [&] {
             publish(data);
             installer_starts = false;
         },
         offer("notice"), "升级启动失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that a message from an earlier case cannot satisfy the wait. `steps` is not
        // cleared, because no case may ever close or quit.
        toasts.clear();
        c.arrange();
        flow->do_update(c.info);
        ASSERT_TRUE(wait([&] { return toasts.contains(QString::fromUtf8(c.toast)); }, 10000))
            << toasts.join(" | ").toStdString();
        EXPECT_EQ(flow->progress_dialog(), nullptr);
        EXPECT_TRUE(steps.isEmpty());
        // The last case passes verification and gets as far as the installer, so this check does
        // not apply to it. The folder check below still does.
        if (QString::fromUtf8(c.name) != "installer does not start") {
            EXPECT_TRUE(scripts().isEmpty()) << "nothing is written before verification";
        }
        EXPECT_EQ(attempt_folders(), QStringList()) << "the rejected package is deleted";
    }
}

TEST_F(UpdateFlowTest, ForceModeRetriesAfterAFailureAndOnlyUpgradesOrQuits) {
    server.set("/pkg/update.zip", status(500));
    // The spaces and capitals show that the mode is trimmed and compared without regard to case.
    flow->on_update_ready(offer(" FORCE "));
    EXPECT_TRUE(force_pending.load());
    EXPECT_EQ(splash_closes, 1);
    EXPECT_FALSE(window.isEnabled()) << "the window underneath is out of reach";
    ForceUpdateOverlay* overlay = flow->force_overlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->title_label->text(), "需要更新到 v2.11");
    EXPECT_EQ(overlay->notes_label->text(), "我们发布了重要更新，请升级后继续使用。");
    EXPECT_EQ(overlay->geometry(), window.frameGeometry()) << "it covers exactly the window";

    // Escape, a close request and reject are all refused.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(overlay, &esc);
    overlay->close();
    overlay->reject();
    EXPECT_TRUE(overlay->isVisible());

    overlay->btn_upgrade->click();
    // Checked right after the click, before the event loop can deliver the service's answer, so
    // this is the state during the upgrade.
    EXPECT_FALSE(overlay->btn_quit->isEnabled());
    EXPECT_EQ(overlay->btn_upgrade->text(), "正在升级…");
    EXPECT_EQ(flow->progress_dialog(), nullptr) << "no progress dialog in force mode";
    ASSERT_TRUE(wait([&] { return toasts.contains("下载失败：download:http_500"); }));
    EXPECT_TRUE(overlay->btn_upgrade->isEnabled()) << "usable again at once";
    EXPECT_EQ(overlay->btn_upgrade->text(), "立即升级");
    EXPECT_FALSE(overlay->bar->isVisible());
    QTest::qWait(700);  // and put back on top after 600 ms
    EXPECT_TRUE(overlay->isVisible());
    save_shot(overlay, "force_update_overlay.png");

    publish(package_bytes());
    overlay->btn_upgrade->click();
    ASSERT_TRUE(wait([&] { return steps.contains("quit"); }));
    EXPECT_EQ(steps, (QStringList{"close", "quit"}));
    EXPECT_TRUE(window.isEnabled());
    EXPECT_FALSE(flow->in_force_mode());
    // One start for two attempts: the failed download never reached the installer.
    EXPECT_EQ(started.size(), 1);
}

// The forced screen's buttons by their text, as the user finds them.
QPushButton* overlay_button(ForceUpdateOverlay* overlay, const QString& text) {
    // Hidden buttons are found as well, so a caller that cares whether the user can see the button
    // must check that itself. The result is null when no button has the text.
    for (QPushButton* b : overlay->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

// A forced release whose package never verifies must not lock the user out: after a failed
// check (and only then) "稍后" lets the program go on in this version.
TEST_F(UpdateFlowTest, AForcedPackageThatFailsItsCheckOffersLater) {
    server.set("/pkg/update.zip", status(500));
    flow->on_update_ready(offer("force"));
    // The screen is deleted while the test still holds it; QPointer then turns null, which the
    // wait near the end relies on.
    QPointer<ForceUpdateOverlay> overlay = flow->force_overlay();
    ASSERT_NE(overlay, nullptr);
    const auto later = [&] { return overlay_button(overlay, "稍后"); };
    // isHidden() tells whether the button itself was hidden, whatever the state of the screen
    // around it, which isVisible() would mix in.
    const auto later_offered = [&] { return later() != nullptr && !later()->isHidden(); };
    EXPECT_FALSE(later_offered()) << "at first only upgrade or quit";

    overlay->btn_upgrade->click();
    ASSERT_TRUE(wait([&] { return toasts.contains("下载失败：download:http_500"); }));
    EXPECT_FALSE(later_offered()) << "a failed download is tried again, nothing more";

    // This time the download succeeds and the signature does not match, so the failure comes from
    // the check and not from the network.
    publish(package_bytes(), true);
    overlay->btn_upgrade->click();
    ASSERT_TRUE(wait([&] { return toasts.contains("升级包校验失败，已拒绝安装"); }));
    ASSERT_TRUE(later_offered());
    EXPECT_TRUE(later()->isEnabled());
    EXPECT_TRUE(overlay->btn_quit->isEnabled());
    save_shot(overlay, "force_update_later.png");

    later()->click();
    EXPECT_TRUE(window.isEnabled());
    EXPECT_FALSE(flow->in_force_mode());
    EXPECT_FALSE(force_pending.load());
    EXPECT_EQ(steps, QStringList{"show window"}) << "the program goes on, it does not quit";
    ASSERT_TRUE(wait([&] { return overlay == nullptr; }, 2000));
    // The retry that follows a failure does not bring the screen back.
    EXPECT_FALSE(QTest::qWaitFor([&] { return flow->force_overlay() != nullptr; }, 1500));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(UpdateFlowTest, QuittingFromTheForcedScreen) {
    flow->on_update_ready(offer("force"));
    ASSERT_NE(flow->force_overlay(), nullptr);
    QPointer<ForceUpdateOverlay> overlay = flow->force_overlay();
    overlay->btn_quit->click();
    // No wait is needed: both steps are recorded before the click returns, and nothing has to be
    // downloaded in order to quit.
    EXPECT_EQ(steps, (QStringList{"close", "quit"}));
    EXPECT_TRUE(window.isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay == nullptr; }, 2000));
}

TEST_F(UpdateFlowTest, TheOverlaysPlaceWhenTheWindowIsHiddenOrSmall) {
    QWidget small;
    small.resize(300, 200);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect r = overlay_geometry(&small);
    // Too small a window gives way to 70% of the screen within fixed limits. An area of 1920 by
    // 1080 gives 1344 by 756, cut to 1180 by 740; one of 1366 by 768 gives 956 by 537, raised to
    // 1100 by 620.
    EXPECT_EQ(r.width(), std::min(1180, std::max(1100, int(area.width() * 0.7))));
    EXPECT_EQ(r.height(), std::min(740, std::max(620, int(area.height() * 0.7))));
    EXPECT_EQ(r.center(), area.center());
    QWidget hidden;
    // A hidden window of sufficient size lends the screen its size but not its position, so the
    // result is centred on the display.
    hidden.resize(1000, 700);
    EXPECT_EQ(overlay_geometry(&hidden).size(), QSize(1000, 700));
    EXPECT_EQ(overlay_geometry(&hidden).center(), area.center());
}

TEST_F(UpdateFlowTest, AutoModeDownloadsInTheBackgroundThenOffersTheVerifiedPackage) {
    const QByteArray data = package_bytes();
    publish(data);
    BoxSeen seen;
    // This box opens only when the background download is done, so it is answered during the wait
    // below and not inside on_update_ready().
    answer_next_box("立即安装", &seen);
    QSignalSpy progress(flow.get(), &UpdateFlow::update_progress);
    flow->on_update_ready(offer("auto", data.size()));
    EXPECT_EQ(toasts.value(0), "发现新版本 2.11，正在后台下载升级包…");
    ASSERT_TRUE(wait([&] { return steps.contains("quit"); }));
    EXPECT_EQ(seen.title, "升级包已就绪");
    EXPECT_EQ(seen.text, "新版本 2.11 已下载完成，是否立即安装？");
    EXPECT_EQ(seen.buttons, (QStringList{"立即安装", "稍后"}));
    ASSERT_TRUE(flow->prepared_package().has_value());
    EXPECT_TRUE(QFileInfo(*flow->prepared_package()).dir().dirName().startsWith("tvx_upd_auto_"));
    ASSERT_FALSE(progress.isEmpty());
    // The first report is already past the download range, so the install starts from the prepared
    // package.
    EXPECT_EQ(progress.first().at(0).toInt(), 96) << "no second download";
    EXPECT_EQ(progress.first().at(1).toString(), "正在准备安装…");
    EXPECT_EQ(server.requests().size(), 3u) << "package, signature, manifest: once each";
}

TEST_F(UpdateFlowTest, AutoModeInADevelopmentRunShowsTheNotice) {
    flow->options().development_run = true;
    BoxSeen seen;
    answer_next_box("稍后", &seen);
    flow->on_update_ready(offer("auto"));
    EXPECT_EQ(seen.title, "发现新版本");
    EXPECT_TRUE(toasts.isEmpty());
    // Auto mode falls back to the notice before anything is fetched, and the answer "稍后" keeps it
    // that way.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateFlowTest, AutoModeFailuresAreToasts) {
    publish(package_bytes(), true);
    flow->on_update_ready(offer("auto"));
    ASSERT_TRUE(wait([&] { return toasts.contains("升级包校验失败，已拒绝安装"); }));
    // The same flow takes a second offer after the first was refused. A failed check and a failed
    // download have different messages, so each wait can only be met by its own case.
    server.set("/pkg/update.zip", status(404));
    flow->on_update_ready(offer("auto"));
    ASSERT_TRUE(wait([&] { return toasts.contains("后台下载升级包失败，请稍后重试"); }));
    EXPECT_FALSE(flow->prepared_package().has_value());
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(attempt_folders(), QStringList()) << "neither package is left behind";
}

// A package the user puts off is not kept: nothing offers it again in this run, and the next
// run downloads the release afresh.
TEST_F(UpdateFlowTest, AnAutoPackagePutOffIsDeleted) {
    publish(package_bytes());
    BoxSeen seen;
    answer_next_box("稍后", &seen);
    QSignalSpy ready(flow.get(), &UpdateFlow::auto_ready);
    flow->on_update_ready(offer("auto"));
    // Both conditions are needed: the signal says that the package was ready, and the recorded
    // buttons say that the box was answered.
    ASSERT_TRUE(wait([&] { return !ready.isEmpty() && !seen.buttons.isEmpty(); }));
    EXPECT_EQ(seen.title, "升级包已就绪");
    EXPECT_EQ(attempt_folders(), QStringList());
    EXPECT_FALSE(flow->prepared_package().has_value());
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(started.isEmpty());
}

// The hand-over on Linux: a shell installer, a shell program. On Windows the installer is a
// PowerShell script, and Wine has no PowerShell to run it.
#ifndef Q_OS_WIN
// The whole hand-over on this system: the program installed with `cmake --install`, a package
// whose program leaves a note when it starts, served and signed here; the flow downloads and
// verifies it, writes and starts the real installer, "the program" (a stand-in process whose id
// the installer waits for) quits, and the installer swaps the folder and starts the new program.
TEST_F(UpdateFlowTest, TheInstalledProgramIsReplacedAndTheNewOneStarts) {
    const QString installed = QDir(tmp.path()).filePath("installed");
    QProcess install;
    install.start("cmake", {"--install", TORVIX_BUILD_DIR, "--prefix", installed});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    const QString exe = QDir(installed).filePath("torvix-compressor");
    ASSERT_TRUE(QFileInfo(exe).isExecutable());
    // The package below holds no settings file, so finding this one after the swap proves that the
    // installer carried it over.
    const QString settings_file = QDir(installed).filePath("torvix/settings.json");
    {
        // The inner block closes the file, so its content is on disk before anything else uses the
        // folder.
        QFile f(settings_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"preset": "hevc"})");
    }
    const QString notes = QDir(tmp.path()).filePath("notes");
    QDir().mkpath(notes);
    // Set in the test's own environment, from where the installer and the program it starts
    // inherit it; the new program's script needs it to find where to leave its note.
    test::ScopedEnv out_env("TVX_HANDOVER_OUT", notes.toUtf8());

    const QByteArray new_exe = "#!/bin/sh\nprintf started > \"$TVX_HANDOVER_OUT/new_program\"\n";
    // The program is marked 0755 so that it can be started once unpacked, and it sits at the top
    // of the archive with no folder around it.
    const QByteArray package = test::make_zip({{"torvix-compressor", new_exe, 0755},
                                               {"torvix/", {}, 0755},
                                               {"torvix/VERSION", "2.11", 0644}});
    // The running program, as far as the installer can tell.
    QProcess program;
    // 600 seconds is longer than all the waits below together, so the process ends through the
    // kill in the handler and not by itself.
    program.start("sleep", {"600"});
    ASSERT_TRUE(program.waitForStarted(5000));
    flow->options().exe_path = exe;
    flow->options().pid = program.processId();
    flow->options().start_installer = {};  // the real, detached start
    auto& hooks_steps = steps;
    // Ending the process is what the installer waits for. The waits below keep the event loop
    // running, so QProcess can also collect the ended child.
    QObject::connect(flow.get(), &UpdateFlow::request_quit, &window, [&program, &hooks_steps] {
        hooks_steps << "program quits";
        program.kill();
    });

    // A damaged package first: nothing is installed and the program goes on.
    publish(package, true);
    flow->do_update(offer("notice", package.size()));
    ASSERT_TRUE(wait([&] { return toasts.contains("升级包校验失败，已拒绝安装"); }));
    EXPECT_EQ(program.state(), QProcess::Running);
    // The installed program must still be the old one, which makes the equal comparison after the
    // good package meaningful.
    EXPECT_NE(test::read_file(exe), new_exe);
    EXPECT_TRUE(scripts().isEmpty());
    EXPECT_EQ(attempt_folders(), QStringList());

    publish(package);
    flow->do_update(offer("notice", package.size()));
    ASSERT_TRUE(wait([&] { return steps.contains("quit"); }, 60000))
        << toasts.join('|').toStdString();
    // Only the new program writes this file, so its existence shows that the swap was done and the
    // program was started; the folder is compared after that.
    const QString note = QDir(notes).filePath("new_program");
    ASSERT_TRUE(wait([&] { return QFileInfo::exists(note); }, 60000))
        << "the installer did not start the new program";
    EXPECT_EQ(test::read_file(exe), new_exe) << "the program folder holds the new version";
    EXPECT_EQ(test::read_file(QDir(installed).filePath("torvix/VERSION")), "2.11");
    EXPECT_EQ(test::read_file(settings_file), R"({"preset": "hevc"})")
        << "the user's settings are carried over";
    // The installer takes away what it was given, and the folder it came in, once it is done.
    EXPECT_TRUE(wait([&] { return attempt_folders().isEmpty(); }, 60000))
        << attempt_folders().join('|').toStdString();
}
#endif  // !Q_OS_WIN

}  // namespace
}  // namespace torvix
