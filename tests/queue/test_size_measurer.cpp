// The background size measurer over a real task list: one file at a time, in list order, off the
// GUI thread at idle priority; held while a run encodes and redone after; cancelled when its row
// or its options go or the program closes, leaving no ffmpeg behind; results cached per file and
// encode options. The measuring callables here encode the whole clip with the real ffmpeg.
#include "core/profiles.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/probe.h"
#include "ffmpeg/runner_helpers.h"
#include "queue/size_measurer.h"
#include "support/failure_words.h"

#include <gtest/gtest.h>

#include <QtGlobal>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sched.h>
#endif
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

namespace torvix {
namespace {

// Drives a SizeMeasurer over a task list of real clips and records what it does. The fixture holds
// the list, options and run state the measurer works on, and make() wraps a test's measuring
// callable so that calls and signals are noted. A test kicks the measurer, pumps the event loop
// until the wanted state is reached, then compares the notes with the list order and the cached
// estimates. Some callables run a real ffmpeg encode; others return a made-up size, fail at once
// or wait on a Gate.
template <typename Pred>
bool pump_until(Pred done, int ms = 60000) {
    // Bounds the wait, so a measurer that never gets there fails the test and does not hang it.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Asks once more after the loop, so a condition that came true in the last pass still counts
    // even if the time is up.
    return done();
}

// A measurement that encodes the whole file with the batch's options: slow, but real bytes.
std::optional<MeasuredSize> encode_whole(const QString& ffmpeg, const QString& input,
                                         const MediaInfo& media, const BatchOptions& o,
                                         const std::atomic<bool>& cancel,
                                         std::optional<Failure>* error) {
    // Removed with the encoded file when the function returns, whether the encode worked, failed
    // or was cancelled.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("measure") + output_ext(o));
    const EncodeResult r = run_encode({.input_path = input,
                                       .output_path = out,
                                       .options = o,
                                       .duration = media.duration,
                                       .ffmpeg = ffmpeg,
                                       .cancel = &cancel});
    // An encode that reports success without a size counts as a failure too. The runner's own
    // reason is passed on if there is one, otherwise OutputMissing.
    if (!r.ok || !r.output_size) {
        *error = r.failure.value_or(failure_of(FailureKind::OutputMissing));
        return std::nullopt;
    }
    MeasuredSize m;
    m.total_bytes = *r.output_size;
    // The output is not split into streams, so the whole size is entered as video as well.
    m.video_bytes = *r.output_size;
    m.samples = 1;
    m.sampled_seconds = media.duration;
    return m;
}

// Tests change tasks, options and run after make() and expect the measurer to notice, so these
// members must outlive it. They do: each test holds its measurer in a local variable, which goes
// before the fixture.
struct MeasurerFixture : ::testing::Test {
    TaskList tasks;
    BatchOptions options;
    RunState run;
    // Atomic because the wrapper in make() counts on the measuring thread while the test reads it
    // from its own.
    std::atomic<int> calls{0};
    QStringList started;
    QStringList measured;
    int finished = 0;

    QString add(const QString& path, TaskStatus status = TaskStatus::Queued, bool probed = true) {
        // The size is read from disk at this moment. A file that grows afterwards no longer
        // matches its row, which one of the tests below relies on.
        Task t = tasks.make_task(path, {}, QFileInfo(path).size());
        t.status = status;
        if (probed) {
            t.media = probe_media(path, test::real_ffmpeg());
        }
        tasks.append(t);
        // The id is read back from the list's last row, the one just appended, and is what the
        // signals report later.
        return tasks.at(tasks.size() - 1).id;
    }

    // Runs at normal priority unless a test asks otherwise; the test of the idle priority passes
    // its own.
    std::unique_ptr<SizeMeasurer> make(SizeMeasure measure,
                                       QThread::Priority priority = QThread::NormalPriority) {
        auto m = std::make_unique<SizeMeasurer>(
            tasks, options, run,
            [this, measure = std::move(measure)](const QString& ffmpeg, const QString& in,
                                                 const MediaInfo& media, const BatchOptions& o,
                                                 const std::atomic<bool>& cancel,
                                                 std::optional<Failure>* err) {
                // Counts every call, also those that fail or are cancelled, so a test can tell
                // that nothing was tried twice.
                ++calls;
                return measure(ffmpeg, in, media, o, cancel, err);
            },
            [] { return std::optional<QString>(test::real_ffmpeg()); });
        m->set_priority(priority);
        // Connected before the measurer is handed out, so the started signal of the very first
        // kick is not missed.
        QObject::connect(m.get(), &SizeMeasurer::started,
                         [this](const QString& id) { started << id; });
        QObject::connect(m.get(), &SizeMeasurer::measured,
                         [this](const QString& id) { measured << id; });
        QObject::connect(m.get(), &SizeMeasurer::finished, [this] { ++finished; });
        return m;
    }
};

// Holds each measurement until the test lets it go (or it is cancelled); says which file it held.
struct Gate {
    // Starts with no permits: a measurement waits until the test releases one, and each release
    // lets exactly one through.
    QSemaphore release;
    std::optional<MeasuredSize> operator()(const std::atomic<bool>& cancel, long long bytes) {
        while (!cancel.load()) {
            // Waits at most 10 ms for a permit before looking at the cancel flag again, so a
            // cancelled measurement ends soon without any release.
            if (release.tryAcquire(1, 10)) {
                MeasuredSize m;
                m.total_bytes = bytes;
                m.samples = 4;
                return m;
            }
        }
        return std::nullopt;
    }
};

// Of the five rows only a, b and d qualify: one is completed and one has no media info yet. Both
// must be passed over without holding up the rows behind them.
TEST_F(MeasurerFixture, OneFileAtATimeInListOrderOffTheGuiThread) {
    const auto& c = test::clips();
    const QString a = add(c.clip);
    add(c.mpeg4_mkv, TaskStatus::Completed);  // done already
    const QString b = add(c.odd_size);
    add(c.tagged, TaskStatus::Queued, false);  // not probed yet
    const QString d = add(c.mpeg4_mkv);
    std::atomic<int> going{0};
    std::atomic<int> most{0};
    std::atomic<bool> on_gui{false};
    QThread* gui = QThread::currentThread();
    auto measurer = make([&](const QString& ffmpeg, const QString& in, const MediaInfo& media,
                             const BatchOptions& o, const std::atomic<bool>& cancel,
                             std::optional<Failure>* err) {
        // "going" counts the callables running right now and "most" keeps its peak. A peak of 1
        // shows that no two files were measured at the same time.
        most = std::max(most.load(), ++going);
        on_gui = on_gui || QThread::currentThread() == gui;
        auto r = encode_whole(ffmpeg, in, media, o, cancel, err);
        --going;
        return r;
    });
    measurer->kick();
    measurer->kick();  // a second kick while one runs starts nothing
    // Waits for idle as well as for the third finish, since the checks that follow expect no
    // measurement under way.
    ASSERT_TRUE(pump_until([&] { return finished == 3 && !measurer->busy(); }));
    EXPECT_EQ(started, QStringList({a, b, d}));
    EXPECT_EQ(measured, QStringList({a, b, d}));
    EXPECT_EQ(most.load(), 1);
    EXPECT_FALSE(on_gui.load());
    for (const QString& id : {a, b, d}) {
        const OutputEstimate e = measurer->estimates().estimate(*tasks.find(id), options);
        EXPECT_TRUE(e.measured);
        EXPECT_GT(e.bytes, 1000);
    }
    measurer->kick();
    EXPECT_FALSE(measurer->busy()) << "everything is measured";
    EXPECT_EQ(calls.load(), 3);
}

// By default the measuring thread runs at idle priority, which the ffmpeg it starts inherits.
TEST_F(MeasurerFixture, MeasuresAtIdlePriority) {
    add(test::clips().clip);
    // Minus one stands for not read yet.
    std::atomic<int> policy{-1};
    auto measurer = make(
        [&](const QString&, const QString&, const MediaInfo&, const BatchOptions&,
            const std::atomic<bool>&, std::optional<Failure>* err) {
#ifdef Q_OS_WIN
            // The priority must be read inside the callable, as this is the code that runs on the
            // measuring thread.
            policy = GetThreadPriority(GetCurrentThread());
#else
            policy = sched_getscheduler(0);
#endif
            *err = failure_of(FailureKind::Reason, QStringLiteral("policy read"));
            return std::optional<MeasuredSize>();
        },
        QThread::IdlePriority);
    measurer->kick();
    // The callable returns no size, so the test waits for finished; measured is not sent for a
    // failure.
    ASSERT_TRUE(pump_until([&] { return finished == 1; }));
#ifdef Q_OS_WIN
    EXPECT_EQ(policy.load(), THREAD_PRIORITY_IDLE);
#else
    // On Linux, Qt turns QThread::IdlePriority into the SCHED_IDLE policy, so the policy is
    // compared and not a number within it.
    EXPECT_EQ(policy.load(), SCHED_IDLE);
#endif
}

TEST_F(MeasurerFixture, ARunHoldsMeasuringAndWhatItCancelledIsRedoneAfter) {
    const QString a = add(test::clips().clip);
    const QString b = add(test::clips().odd_size);
    // Declared before the measurer and so destroyed after it: the measuring thread may still be
    // waiting on this gate while the measurer shuts down.
    Gate gate;
    auto measurer = make([&](const QString&, const QString&, const MediaInfo&, const BatchOptions&,
                             const std::atomic<bool>& cancel,
                             std::optional<Failure>*) { return gate(cancel, 5'000'000); });
    measurer->kick();
    // Read straight after the kick with no pumping, so started has to be sent from within kick()
    // itself.
    ASSERT_EQ(started, QStringList{a});

    // Set before the pause, so that when the cancelled measurement ends the measurer already sees
    // a run and does not move on to the next file.
    run.running = true;
    measurer->pause_for_run();
    ASSERT_TRUE(pump_until([&] { return finished == 1; }));
    EXPECT_FALSE(measurer->busy());
    EXPECT_TRUE(measured.isEmpty()) << "a cancelled measurement stores nothing";
    measurer->kick();
    EXPECT_FALSE(measurer->busy()) << "nothing starts while the run encodes";
    EXPECT_EQ(started, QStringList{a});

    run.running = false;
    measurer->kick();
    EXPECT_EQ(started, QStringList({a, a})) << "the cancelled file comes first again";
    // One permit, for a alone. The next file then starts without another kick but stays held until
    // the second release.
    gate.release.release();
    ASSERT_TRUE(pump_until([&] { return measured.size() == 1; }));
    EXPECT_EQ(measured, QStringList{a});
    ASSERT_TRUE(pump_until([&] { return started.size() == 3; }));
    EXPECT_EQ(started.last(), b);
    gate.release.release();
    ASSERT_TRUE(pump_until([&] { return measured.size() == 2 && !measurer->busy(); }));
    EXPECT_EQ(measurer->estimates().estimate(*tasks.find(b), options).bytes, 5'000'000);
}

// Whatever cancels a measurement, its ffmpeg is gone once the measurer says it is idle.
TEST_F(MeasurerFixture, CancelsLeaveNoFfmpegBehind) {
    enum class Cause { RowsCleared, OptionsChanged, Closing };
    for (const Cause cause : {Cause::RowsCleared, Cause::OptionsChanged, Cause::Closing}) {
        SCOPED_TRACE(static_cast<int>(cause));
        // The causes share one fixture, so rows, options and notes are reset each time. "measured"
        // is left alone because it must stay empty through all three.
        tasks.clear();
        options = BatchOptions{};
        started.clear();
        finished = 0;
        add(test::clips().long_clip);
        test::ChildPids children;
        auto measurer = make(encode_whole);
        measurer->kick();
        // Waits until an ffmpeg process really exists; a cancel before that would leave nothing to
        // check.
        ASSERT_TRUE(children.wait_for(1));
        switch (cause) {
            case Cause::RowsCleared:
                tasks.clear();
                measurer->list_changed();
                break;
            case Cause::OptionsChanged:
                options.encode.preset = QStringLiteral("extreme");
                measurer->options_changed();
                break;
            case Cause::Closing:
                measurer->shutdown();
                break;
        }
        // Either sign will do. After a change of options the next measurement may follow at once,
        // so idle might not be seen; after shutdown it is idle that ends the wait.
        ASSERT_TRUE(pump_until([&] { return finished >= 1 || !measurer->busy(); }));
        EXPECT_FALSE(test::process_exists(children.pids().front()));
        if (cause == Cause::OptionsChanged) {
            // The same file again, under the new options.
            ASSERT_TRUE(pump_until([&] { return started.size() == 2; }));
            ASSERT_TRUE(children.wait_for(2));
            // Stops the second measurement too, so the checks below cover both ffmpeg processes of
            // this case.
            measurer->shutdown();
        }
        EXPECT_FALSE(measurer->busy());
        EXPECT_TRUE(measured.isEmpty());
        for (const qint64 pid : children.pids()) {
            EXPECT_FALSE(test::process_exists(pid)) << pid;
        }
        // Nothing may start again: in the first case the list is empty, and in the other two the
        // measurer has been shut down.
        measurer->kick();
        EXPECT_FALSE(measurer->busy());
    }
}

TEST_F(MeasurerFixture, SwitchingASettingBackShowsItsFigureAtOnce) {
    const QString a = add(test::clips().clip);
    auto measurer = make(encode_whole);
    measurer->kick();
    ASSERT_TRUE(pump_until([&] { return measured.size() == 1 && !measurer->busy(); }));
    const long long compact = measurer->estimates().estimate(*tasks.find(a), options).bytes;

    options.encode.preset = QStringLiteral("high");
    // Checked before the measurer hears of the change: the estimate looks up the options it is
    // given, so the old figure is not shown under the new preset.
    EXPECT_FALSE(measurer->estimates().estimate(*tasks.find(a), options).measured)
        << "the formula stands in until the new options are measured";
    measurer->options_changed();
    ASSERT_TRUE(pump_until([&] { return measured.size() == 2 && !measurer->busy(); }));
    const long long high = measurer->estimates().estimate(*tasks.find(a), options).bytes;
    EXPECT_GT(high, compact) << "CRF 23 keeps more than CRF 28";

    options.encode.preset = QStringLiteral("compact");
    measurer->options_changed();
    // Checked without pumping, so options_changed() must find the cached figure there and then and
    // start no measurement.
    EXPECT_FALSE(measurer->busy()) << "nothing to measure again";
    const OutputEstimate back = measurer->estimates().estimate(*tasks.find(a), options);
    EXPECT_TRUE(back.measured);
    EXPECT_EQ(back.bytes, compact);
    // One call for each preset; going back to the first added none.
    EXPECT_EQ(calls.load(), 2);
}

TEST_F(MeasurerFixture, AFileThatCannotBeMeasuredIsNotTriedAgain) {
    const QString a = add(test::clips().clip);
    const QString b = add(test::clips().odd_size);
    auto measurer = make([](const QString&, const QString& in, const MediaInfo&,
                            const BatchOptions&, const std::atomic<bool>&,
                            std::optional<Failure>* err) -> std::optional<MeasuredSize> {
        // Fails for the first clip only, which shows that one failure does not keep the next file
        // from being measured.
        if (in == test::clips().clip) {
            *err = failure_of(FailureKind::Reason, QStringLiteral("ffmpeg 失败"));
            return std::nullopt;
        }
        MeasuredSize m;
        m.total_bytes = 123456;
        m.samples = 2;
        return m;
    });
    measurer->kick();
    // Finished is sent for the failure as well as for the success, hence two, while only b is
    // reported as measured.
    ASSERT_TRUE(pump_until([&] { return finished == 2 && !measurer->busy(); }));
    EXPECT_EQ(started, QStringList({a, b}));
    EXPECT_EQ(measured, QStringList{b});
    // File a still has no measured figure, yet this kick must leave it alone: the failure is
    // remembered while file and options stay the same.
    measurer->kick();
    EXPECT_FALSE(measurer->busy());
    EXPECT_EQ(calls.load(), 2);
    EXPECT_FALSE(measurer->estimates().estimate(*tasks.find(a), options).measured);
}

TEST_F(MeasurerFixture, AFileChangedSinceItWasAddedIsLeftToTheFormulaAndTheNextIsMeasured) {
    QTemporaryDir dir;
    const QString grown = dir.filePath("grown.mp4");
    ASSERT_TRUE(QFile::copy(test::clips().clip, grown));
    // The row takes the size of the copy as it is now, before the bytes are appended below.
    const QString a = add(grown);
    const QString b = add(test::clips().odd_size);
    {
        // Still being written when it was added: the file on disk is larger than the row says.
        QFile f(grown);
        // The inner block closes the file before the measurer starts, so the 4096 extra bytes are
        // on disk when it compares sizes.
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.write(QByteArray(4096, '\0')), 4096);
    }
    auto measurer = make(encode_whole);
    measurer->kick();
    ASSERT_TRUE(pump_until([&] { return !measured.isEmpty() && !measurer->busy(); }));
    EXPECT_EQ(measured, QStringList{b});
    EXPECT_EQ(started, QStringList{b}) << "the changed file is not sampled, let alone again";
    measurer->kick();
    EXPECT_FALSE(measurer->busy());
    // The single call was for b. The changed file never reached the callable, neither on the first
    // kick nor on the second.
    EXPECT_EQ(calls.load(), 1);
    EXPECT_FALSE(measurer->estimates().estimate(*tasks.find(a), options).measured);
}

}  // namespace
}  // namespace torvix
