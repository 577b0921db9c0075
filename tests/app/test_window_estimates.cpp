// The output size estimates in the real main window (offscreen), measured by the real sample
// measurement: a probed file's row turns from the formula's "~" figure into the measured "≈"
// one, a settings change re-measures and switching back shows the first figure at once, a run
// interrupts the measurement and it is redone afterwards, and closing leaves no ffmpeg behind.
#include "app/main_window.h"
#include "app/quiet_window.h"
#include "app/window_fixture.h"
#include "app/window_parts.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/runner_helpers.h"
#include "queue/intake.h"
#include "support/failure_words.h"
#include "support/platform_guard.h"
#include "support/temp_app.h"
#include "table/table_controller.h"
#include "table/task_model.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace torvix;
using torvix::test::quiet_options;
using torvix::test::ScopedEnv;
using torvix::test::TempApp;

namespace {

// The tests read the texts from the table's model, not from painted cells: "~ " in front marks a
// formula figure, "≈ " a measured one.
struct WindowEstimates : test::WindowFixture {
    // Measuring on, at normal priority: at idle priority a busy test machine could hold it
    // off for minutes.
    static MainWindow::Options measuring() {
        MainWindow::Options o = quiet_options();
        o.measure_sizes = true;
        o.measure_priority = QThread::NormalPriority;
        return o;
    }
    // Each file needs its own name within a test, because QFile::copy refuses to overwrite and the
    // check below would fail.
    QString copy(const QString& clip, const QString& name) const {
        const QString path = QDir(src.path()).filePath(name);
        EXPECT_TRUE(QFile::copy(clip, path));
        return path;
    }
    static bool wait(const std::function<bool()>& done, int ms = 120000) {
        return QTest::qWaitFor(done, ms);
    }
    // An index that is not valid gives an empty text, which starts with neither mark, so a wait on
    // this cell simply goes on.
    static QString out_cell(MainWindow& w, int row) {
        return test::part<TableController>(w)->model()->index(row, COL_OUTPUT).data().toString();
    }
    static QString out_tip(MainWindow& w, int row) {
        return test::part<TableController>(w)
            ->model()
            ->index(row, COL_OUTPUT)
            .data(Qt::ToolTipRole)
            .toString();
    }
};

// The preset goes from compact to high and back to compact. The last step relies on compact being
// the preset the window starts with.
TEST_F(WindowEstimates, AProbedFileShowsItsMeasuredSizeAndASettingSwitchedBackShowsItAtOnce) {
    MainWindow w(measuring());
    w.show();
    w.add_files({copy(test::clips().clip, "a.mp4")});
    ASSERT_TRUE(wait([&] { return out_cell(w, 0).startsWith("≈ "); }))
        << out_cell(w, 0).toStdString();
    EXPECT_TRUE(out_tip(w, 0).contains("段样本实测")) << out_tip(w, 0).toStdString();
    const QString compact = out_cell(w, 0);
    // The cell can show its figure while the measurer is still at work, so its rest is waited for
    // separately; the last check of this test needs it idle.
    ASSERT_TRUE(wait([&] { return !test::part<SizeMeasurer>(w)->busy(); }));

    BatchOptions o = w.test_seam().store.options();
    o.encode.preset = QStringLiteral("high");
    w.set_batch_options(o);
    // Checked without waiting: the old measured figure has to be gone as soon as the new options
    // are set.
    EXPECT_TRUE(out_cell(w, 0).startsWith("~ ")) << "the formula stands in";
    ASSERT_TRUE(wait([&] { return out_cell(w, 0).startsWith("≈ "); }));
    ASSERT_TRUE(wait([&] { return !test::part<SizeMeasurer>(w)->busy(); }));

    o.encode.preset = QStringLiteral("compact");
    w.set_batch_options(o);
    EXPECT_EQ(out_cell(w, 0), compact) << "the first figure, without measuring again";
    // An idle measurer straight after the change shows that the figure was kept from the first
    // time and not measured anew.
    EXPECT_FALSE(test::part<SizeMeasurer>(w)->busy());
}

TEST_F(WindowEstimates, AFileGivenItsOwnCutsIsMeasuredAgainForWhatItKeeps) {
    MainWindow w(measuring());
    w.show();
    w.add_files({copy(test::clips().long_clip, "long.mp4")});
    ASSERT_TRUE(wait([&] { return out_cell(w, 0).startsWith("≈ "); }));
    ASSERT_TRUE(wait([&] { return !test::part<SizeMeasurer>(w)->busy(); }));
    // Asks for the figure that belongs to the task and options as they are now, so it is empty
    // while none exists for the new cuts. The byte count is copied out, since the pointer leads
    // into the measurer's own data.
    const auto measured = [&]() -> std::optional<long long> {
        const MeasuredSize* m = test::part<SizeMeasurer>(w)->estimates().measured(
            w.test_seam().tasks.at(0), w.test_seam().store.options());
        return m != nullptr ? std::optional(m->total_bytes) : std::nullopt;
    };
    const std::optional<long long> whole = measured();
    ASSERT_TRUE(whole.has_value());

    // The first half is marked as the opening and no ending is given: a clip of 20 seconds gets an
    // opening from 0 to 10 and keeps the other 10.
    const Task& t = w.test_seam().tasks.at(0);
    const double half = t.media->duration / 2.0;
    test::part<TableController>(w)->apply_file_cuts(
        {{t.id, FileCuts{Segment{0.0, half}, std::nullopt}}});
    ASSERT_TRUE(wait([&] {
        const std::optional<long long> now = measured();
        // Half the length need not give exactly half the bytes, so anything under three quarters
        // counts: from 1,000,000 bytes the new figure must be below 750,000. An empty result means
        // the measurement is still to come.
        return now.has_value() && *now < *whole * 3 / 4;
    })) << out_cell(w, 0).toStdString();
    EXPECT_TRUE(out_cell(w, 0).startsWith("≈ "));
}

// A file replaced between its probe and its encode: what the run learns from its real size
// corrects the other estimates against an estimate of the file it encoded, not of the old one.
TEST_F(WindowEstimates, AFileReplacedBeforeItsEncodeCorrectsTheRestByWhatItIsNow) {
    MainWindow w(quiet_options());
    w.show();
    const QString a = copy(test::size_clips().small, "a.mp4");
    w.add_files({a, copy(test::clips().long_clip, "long.mp4")});
    // Both files must be probed before the first is replaced, so that its task still describes the
    // old, small clip when the run starts.
    ASSERT_TRUE(wait([&] {
        return w.test_seam().tasks.size() == 2 &&
               std::all_of(w.test_seam().tasks.begin(), w.test_seam().tasks.end(),
                           [](const Task& t) { return t.media; });
    }));
    // Rows may stand in either order, so the task is found by its path; the id then stays right if
    // the order changes.
    const QString id = w.test_seam().tasks.at(w.test_seam().tasks.at(0).input_path == a ? 0 : 1).id;
    // The old file has to be removed first, because QFile::copy does not replace an existing one.
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(QFile::copy(test::clips().clip, a));

    w.start_queue();
    ASSERT_EQ(w.test_seam().run.cur_tid, id) << "the replaced file goes first";
    // Waits for the status to leave Encoding and not for Completed, so a failed encode ends the
    // wait at once and the check below prints its error.
    ASSERT_TRUE(wait([&] { return w.test_seam().tasks.find(id)->status != TaskStatus::Encoding; }));
    const Task& done = *w.test_seam().tasks.find(id);
    ASSERT_EQ(done.status, TaskStatus::Completed)
        << test::error_of(done).value_or("").toStdString();
    // While the long file is still encoding, the correction can rest on the first file alone,
    // which the exact ratio below needs.
    ASSERT_TRUE(w.test_seam().run.running.load()) << "the long file is still encoding";
    const SizeEstimates& est = test::part<SizeMeasurer>(w)->estimates();
    const std::optional<double> correction = est.correction(w.test_seam().store.options());
    ASSERT_TRUE(correction.has_value());
    // The correction is the real size divided by the uncorrected estimate of the finished task: 3
    // MB written where 2 MB was estimated gives 1.5. An estimate made from the old clip's media
    // would give another ratio.
    EXPECT_DOUBLE_EQ(
        *correction,
        static_cast<double>(*done.output_size) /
            static_cast<double>(est.raw_estimate(done, w.test_seam().store.options()).bytes));
    // The long file's encode is stopped and its end awaited, so the window is not destroyed in the
    // middle of a run.
    test::named(w, "stop_button")->click();
    ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
}

// A file the run finished corrects the formula, never a figure measured from samples: the
// measured row still to do keeps its figure, whatever the finished one came out at.
TEST_F(WindowEstimates, AFinishedFileLeavesTheMeasuredFiguresOfTheRestAlone) {
    MainWindow w(measuring());
    w.show();
    w.add_files({copy(test::clips().clip, "a.mp4"), copy(test::clips().long_clip, "b_long.mp4")});
    ASSERT_TRUE(wait([&] {
        return w.test_seam().tasks.size() == 2 && out_cell(w, 0).startsWith("≈ ") &&
               out_cell(w, 1).startsWith("≈ ");
    }));
    ASSERT_TRUE(wait([&] { return !test::part<SizeMeasurer>(w)->busy(); }));
    const QString measured = out_cell(w, 1);
    const QString measured_tip = out_tip(w, 1);

    // What b's row shows once a's result has been taken in, before b's own encode ends.
    QStringList seen;
    // The second row is read inside the signal, at the moment the first task is reported as
    // completed. After the run it would be too late, as that row would then show its own result.
    QObject::connect(test::part<Scheduler>(w), &Scheduler::task_changed, &w,
                     [&](const QString& id) {
                         // The signal also comes for other tasks and other states, so both the id
                         // and the status are checked.
                         if (id == w.test_seam().tasks.at(0).id &&
                             w.test_seam().tasks.at(0).status == TaskStatus::Completed) {
                             seen << out_cell(w, 1) << out_tip(w, 1);
                         }
                     });
    QTest::mouseClick(test::named(w, "start_button"), Qt::LeftButton);
    ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
    ASSERT_EQ(w.test_seam().tasks.at(0).status, TaskStatus::Completed);
    // One cell text and one tip: exactly two entries mean the completed state was reported once,
    // and make the access by index below valid.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen, (QStringList{measured, measured_tip}));
    // The tip must not speak of a correction either, as that belongs to formula figures.
    EXPECT_FALSE(seen.at(1).contains("校正")) << seen.at(1).toStdString();
}

TEST_F(WindowEstimates, ARunInterruptsTheMeasurementAndClosingLeavesNoFfmpeg) {
    test::ChildPids children;
    QStringList measured;
    {
        MainWindow w(measuring());
        w.show();
        w.add_files({copy(test::clips().long_clip, "long.mp4")});
        QObject::connect(test::part<SizeMeasurer>(w), &SizeMeasurer::measured,
                         [&](const QString& id) { measured << id; });
        // The long clip gives the measurement enough work to be still under way when the start
        // button is clicked.
        ASSERT_TRUE(wait([&] { return test::part<SizeMeasurer>(w)->busy(); }));

        QTest::mouseClick(test::named(w, "start_button"), Qt::LeftButton);
        ASSERT_TRUE(w.test_seam().run.running.load());
        ASSERT_TRUE(wait([&] { return !test::part<SizeMeasurer>(w)->busy(); }))
            << "a run cancels the measuring";
        // No figure was reported, so the measurer became idle because it was interrupted and not
        // because it had finished.
        EXPECT_TRUE(measured.isEmpty());
        test::named(w, "stop_button")->click();
        ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
        // This wait also sets up the next check: the window has to be closed while a measurement
        // is going on.
        ASSERT_TRUE(wait([&] { return test::part<SizeMeasurer>(w)->busy(); }))
            << "taken up again after the run";
        w.close();
        // Read with no wait while the window object still exists, so close() itself must have
        // stopped the measurement, not the destructor.
        EXPECT_FALSE(test::part<SizeMeasurer>(w)->busy());
    }
    for (const qint64 pid : children.pids()) {
        EXPECT_FALSE(test::process_exists(pid)) << pid;
    }
}

}  // namespace
