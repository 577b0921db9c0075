// "自动检测片头片尾" in the real main window (offscreen), on generated episodes: a run over the
// listed files ends in the result list, whose applied choices become the files' own cuts; a
// start stops a detection still looking, and no ffmpeg is left behind.
#include "app/float_toast.h"
#include "app/main_window.h"
#include "app/quiet_window.h"
#include "app/segment_review_dialog.h"
#include "app/settings_panel.h"
#include "app/smart_dialog.h"
#include "app/window_fixture.h"
#include "app/window_parts.h"
#include "detect/detect_fixture.h"
#include "detect/segment_detector.h"
#include "ffmpeg/runner_helpers.h"
#include "table/table_controller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace torvix;

namespace {

// Both tests build their window in an inner block and keep the process list outside it, so the
// window is gone by the time the processes are looked up.
struct WindowDetect : test::WindowFixture {
    // The series' episodes copied into one folder, as a season lies on disk.
    QStringList episodes() const {
        // Files are returned in the order ep1 to ep4, and the tests rely on it: index 0 is the
        // episode with an opening, index 3 the one without.
        const test::DetectClips& c = test::detect_clips();
        QStringList out;
        for (const QString& ep : {c.ep1, c.ep2, c.ep3, c.ep4}) {
            const QString path = QDir(src.path()).filePath(QFileInfo(ep).fileName());
            // EXPECT and not ASSERT, since ASSERT returns without a value and this function
            // returns a list. QFile::copy never overwrites, so a second call in the same test
            // would fail here.
            EXPECT_TRUE(QFile::copy(ep, path));
            out << path;
        }
        return out;
    }
    // The event loop keeps running while it waits, so signals and timers are still delivered. It
    // gives up after two minutes by default and returns false, which the callers assert on.
    static bool wait(const std::function<bool()>& done, int ms = 120000) {
        return QTest::qWaitFor(done, ms);
    }
    // True only at exactly n tasks with media, so a list with too many probed files does not pass
    // either.
    static bool probed(MainWindow& w, int n) {
        int with_media = 0;
        for (const Task& t : w.test_seam().tasks) {
            with_media += t.media ? 1 : 0;
        }
        return with_media == n;
    }
    // File names are enough to tell the tasks apart, because the episodes lie in one folder. The
    // pointer leads into the window's task list, so use it only while the list stays unchanged; it
    // is null when no name matches.
    static const Task* task_named(MainWindow& w, const QString& name) {
        for (const Task& t : w.test_seam().tasks) {
            if (QFileInfo(t.input_path).fileName() == name) {
                return &t;
            }
        }
        return nullptr;
    }
};

TEST_F(WindowDetect, TheResultListAppliesTheSureOpeningsAsTheFilesOwnCuts) {
    test::ChildPids children;
    {
        MainWindow w(test::quiet_options());
        w.show();
        const QStringList eps = episodes();
        w.add_files(eps);
        ASSERT_TRUE(wait([&] { return probed(w, 4); }));

        w.detect_segments();
        ASSERT_NE(test::part<SegmentDetector>(w), nullptr);
        // What the status line counts as the run goes: files, never more than were listed.
        QStringList counts{test::part<FloatToast>(w)->label()->text()};
        // The connection is made after the detection has started, so the opening text with 0/4 was
        // read by hand above; from here each progress signal adds the text shown at that moment.
        QObject::connect(test::part<SegmentDetector>(w), &SegmentDetector::progress, &w,
                         [&] { counts << test::part<FloatToast>(w)->label()->text(); });
        // Five minutes instead of the usual two, as all four files have to be worked through
        // before the list appears.
        ASSERT_TRUE(wait([&] { return w.review_dialog() != nullptr; }, 300000));
        SegmentReviewDialog* dialog = w.review_dialog();
        ASSERT_EQ(dialog->file_count(), 4);
        EXPECT_FALSE(test::part<SegmentDetector>(w)->running());
        // With two or more entries, the first and last texts checked next are separate readings.
        ASSERT_GE(counts.size(), 2);
        EXPECT_EQ(counts.front(), QStringLiteral("正在检测片头片尾… 0/4"));
        EXPECT_EQ(counts.back(), QStringLiteral("正在检测片头片尾… 4/4"));
        for (const QString& c : counts) {
            EXPECT_TRUE(c.endsWith(QStringLiteral("/4"))) << c.toStdString();
        }
        // The engine's reason is shown once, not behind a second "未找到：".
        EXPECT_EQ(dialog->opening_note(3)->text(),
                  QStringLiteral("未找到：与其他文件没有共同的片头"));

        // Rows follow the list's order; ep1's opening starts the file and is shared by three.
        EXPECT_TRUE(dialog->opening_check(0)->isChecked())
            << dialog->opening_note(0)->text().toStdString();
        EXPECT_FALSE(dialog->opening_check(3)->isChecked()) << "ep4 has no opening";

        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* apply = nullptr;
        // The button is found by its text; were the text changed, apply would stay null and the
        // assertion below would stop the test before the click.
        for (QAbstractButton* b : buttons->buttons()) {
            if (b->text() == QStringLiteral("应用")) {
                apply = qobject_cast<QPushButton*>(b);
            }
        }
        ASSERT_NE(apply, nullptr);
        QTest::mouseClick(apply, Qt::LeftButton);

        const Task* ep1 = task_named(w, QFileInfo(eps[0]).fileName());
        ASSERT_NE(ep1, nullptr);
        ASSERT_TRUE(ep1->cuts.has_value());
        ASSERT_TRUE(ep1->cuts->opening.has_value());
        // The start must be zero but for rounding, while the end may lie up to one second to
        // either side of OPENING_S.
        EXPECT_NEAR(ep1->cuts->opening->start, 0.0, 1e-9);
        EXPECT_NEAR(ep1->cuts->opening->end, test::OPENING_S, 1.0);
        const Task* ep4 = task_named(w, QFileInfo(eps[3]).fileName());
        ASSERT_NE(ep4, nullptr);
        // Passes with no cuts at all as well as with cuts that hold only an ending, since just the
        // opening is ruled out.
        EXPECT_FALSE(ep4->cuts && ep4->cuts->opening) << "nothing found, nothing applied";
        w.close();
    }
    // Looked up only after the window's destruction, so processes ended by its destructor count as
    // ended too.
    for (const qint64 pid : children.pids()) {
        EXPECT_FALSE(test::process_exists(pid)) << pid;
    }
}

TEST_F(WindowDetect, TheAiDialogStartsItAndAStartStopsItWithNoResultList) {
    test::ChildPids children;
    {
        MainWindow w(test::quiet_options());
        w.show();
        w.add_files(episodes());
        ASSERT_TRUE(wait([&] { return probed(w, 4); }));

        // Asked for from the AI dialog, its own choices taken as with "确定".
        QTimer poll;
        // The timer is set up before btn_ai is clicked, because the dialog is modal and the click
        // returns only once it has closed. The dialog is therefore operated from a tick inside its
        // own event loop.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<SmartDialog*>(QApplication::activeModalWidget())) {
                // Stopped before the clicks, so a later tick cannot operate the dialog a second
                // time.
                poll.stop();
                test::named<QCheckBox>(*d, "chk_quality")->setChecked(true);
                QTest::mouseClick(test::named<QPushButton>(*d, "btn_detect"), Qt::LeftButton);
            }
        });
        poll.start(20);
        QTest::mouseClick(test::named<QPushButton>(*test::part<SettingsPanel>(w), "btn_ai"), Qt::LeftButton);
        // TargetQuality comes from chk_quality ticked in the dialog, so btn_detect has stored the
        // choices as well as started the detection.
        EXPECT_EQ(w.test_seam().store.options().encode.smart_mode, SmartMode::TargetQuality);
        ASSERT_NE(test::part<SegmentDetector>(w), nullptr);
        ASSERT_TRUE(test::part<SegmentDetector>(w)->running());
        QTest::mouseClick(test::named(w, "start_button"), Qt::LeftButton);
        ASSERT_TRUE(w.test_seam().run.running.load());
        // The run is already marked as running, but the detection may take a moment to wind down,
        // so its end is waited for.
        ASSERT_TRUE(wait([&] { return !test::part<SegmentDetector>(w)->running(); }));

        // During the run a new detection is refused.
        SegmentDetector* stopped = test::part<SegmentDetector>(w);
        w.detect_segments();
        // The same object could have been started again, so both are checked: no new detector was
        // made, and the old one is still idle.
        EXPECT_EQ(test::part<SegmentDetector>(w), stopped);
        EXPECT_FALSE(test::part<SegmentDetector>(w)->running());

        test::named(w, "stop_button")->click();
        ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
        // Gives events still queued a chance to open a result list before its absence is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(w.review_dialog(), nullptr) << "a stopped detection lists nothing";
        w.close();
    }
    for (const qint64 pid : children.pids()) {
        EXPECT_FALSE(test::process_exists(pid)) << pid;
    }
}

}  // namespace
