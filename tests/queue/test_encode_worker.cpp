// The encode worker on its own thread against the real ffmpeg, found the way the program finds
// it (a program root holding "ffmpeg"); results come back through queued signals.
#include "core/settings_store.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/output_lines.h"
#include "ffmpeg/probe.h"
#include "ffmpeg/runner_helpers.h"
#include "queue/encode_worker.h"
#include "queue/quality_search.h"
#include "support/failure_words.h"
#include "support/options_doc.h"
#include "support/temp_app.h"
#include "table/log_text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

namespace torvix {
namespace {

using test::ScopedEnv;
using test::TempApp;

struct Event {
    QString kind;  // probed, progress, log, finished
    double number = 0.0;
    QString text;
    EncodeResult result;
};

// Starts a worker and collects its signals in arrival order on this (the GUI) thread.
class WorkerRun {
public:
    WorkerRun(Task task, BatchOptions settings, bool cancel_first = false)
        : worker_(std::move(task), std::move(settings)) {
        const QString id = worker_.task_id();
        auto same = [id](const QString& got) { EXPECT_EQ(got, id); };
        QObject::connect(&worker_, &EncodeWorker::probed, &context_,
                         [this, same](const QString& tid, double d) {
                             same(tid);
                             events_.push_back({"probed", d, {}, {}});
                         });
        QObject::connect(&worker_, &EncodeWorker::progress, &context_,
                         [this, same](const QString& tid, double f) {
                             same(tid);
                             events_.push_back({"progress", f, {}, {}});
                             if (on_progress) {
                                 on_progress(f);
                             }
                         });
        QObject::connect(&worker_, &EncodeWorker::log, &context_,
                         [this, same](const QString& tid, const LogEntry& entry) {
                             same(tid);
                             events_.push_back({"log", 0, log_entry_text(entry), {}});
                         });
        QObject::connect(&worker_, &EncodeWorker::encode_finished, &context_,
                         [this, same](const QString& tid, const EncodeResult& r) {
                             same(tid);
                             events_.push_back({"finished", 0, {}, r});
                             loop_.quit();
                         });
        if (cancel_first) {
            worker_.cancel();
        }
    }
    ~WorkerRun() {
        worker_.cancel();
        worker_.wait(10000);
    }

    // Runs until the completion signal (or the hang guard), then lets the thread end and
    // delivers anything still queued.
    bool run(int guard_ms = 60000) {
        worker_.start();
        QTimer::singleShot(guard_ms, &loop_, &QEventLoop::quit);
        loop_.exec();
        const bool ended = worker_.wait(10000);
        QCoreApplication::processEvents();
        return ended && !events_.isEmpty() && events_.last().kind == "finished";
    }

    EncodeWorker& worker() { return worker_; }
    const QList<Event>& events() const { return events_; }
    int count(const char* kind) const {
        return static_cast<int>(std::count_if(events_.begin(), events_.end(),
                                              [kind](const Event& e) { return e.kind == kind; }));
    }
    QStringList log() const {
        QStringList out;
        for (const Event& e : events_) {
            if (e.kind == "log") {
                out << e.text;
            }
        }
        return out;
    }
    const EncodeResult& result() const { return events_.last().result; }

    std::function<void(double)> on_progress;

private:
    EncodeWorker worker_;
    QObject context_;
    QEventLoop loop_;
    QList<Event> events_;
};

class EncodeWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program finds "ffmpeg" in its root; PATH offers nothing else.
        ASSERT_TRUE(test::place_program(ffmpeg_, app_.path("ffmpeg")));
    }
    Task task(const QString& input, std::optional<double> duration = 2.0) const {
        Task t;
        t.id = "t1.000" + QString::number(++serial_);
        t.input_path = input;
        t.input_name = QFileInfo(input).fileName();
        t.source_size = QFileInfo(input).size();  // as the row was made: the file is unchanged
        t.output_path = QDir(out_.path()).filePath("out.mp4");
        if (duration) {
            MediaInfo m;
            m.duration = *duration;
            m.vcodec = "h264";
            m.pix_fmt = "yuv420p";
            t.media = m;
        }
        return t;
    }
    BatchOptions settings(const char* patch = "{}") const {
        return options_from(deep_merge(default_settings(), Settings::parse(patch)));
    }

    // Resolved before PATH is emptied below; the clips are made with the real ffmpeg too.
    const QString ffmpeg_ = test::real_ffmpeg();
    const test::Clips& clips_ = test::clips();
    TempApp app_;
    QTemporaryDir empty_path_;
    ScopedEnv path_{"PATH", empty_path_.path().toUtf8()};
    QTemporaryDir out_;
    mutable int serial_ = 0;
};

TEST_F(EncodeWorkerTest, EncodesAndReportsInOrder) {
    test::ChildPids children;
    WorkerRun run(task(test::clips().clip), settings());
    ASSERT_TRUE(run.run());
    // The encode, then one cheap read of the output's header, which must open and tell its
    // length.
    EXPECT_EQ(children.pids().size(), 2);
    EXPECT_EQ(run.count("finished"), 1);
    ASSERT_EQ(run.events().first().kind, "probed");
    EXPECT_DOUBLE_EQ(run.events().first().number, 2.0);
    EXPECT_EQ(run.count("probed"), 1);
    EXPECT_GT(run.count("progress"), 0);
    const EncodeResult& r = run.result();
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
    EXPECT_EQ(r.output_path, QDir(out_.path()).filePath("out.mp4"));
    EXPECT_EQ(r.output_size, QFileInfo(QDir(out_.path()).filePath("out.mp4")).size());
    EXPECT_NEAR(r.output_seconds, 2.0, 0.1);
    EXPECT_GT(r.speed, 0);
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.mp4"});
}

TEST_F(EncodeWorkerTest, AMiddleStretchTakenOutIsNoIncompleteSource) {
    // 1.6 of the clip's 2 s are the file's own opening: the output is 0.4 s long, which is
    // complete for what was kept.
    Task t = task(test::clips().clip);
    t.cuts = FileCuts{Segment{0.2, 1.8}, std::nullopt};
    WorkerRun run(t, options_for(settings(), t));
    ASSERT_TRUE(run.run());
    const EncodeResult& r = run.result();
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
    EXPECT_FALSE(run.log().join('\n').contains(QStringLiteral("源文件不完整")));
    EXPECT_NEAR(r.output_seconds, 0.4, 0.1);
}

TEST_F(EncodeWorkerTest, ProbesTheDurationWhenTheTaskHasNone) {
    WorkerRun run(task(test::clips().clip, std::nullopt), settings());
    ASSERT_TRUE(run.run());
    ASSERT_EQ(run.events().first().kind, "probed");
    EXPECT_NEAR(run.events().first().number, 2.0, 0.1);
    EXPECT_TRUE(run.result().ok);
}

TEST_F(EncodeWorkerTest, PlansAPathWhenTheTaskHasNone) {
    QTemporaryDir custom;
    Task t = task(test::clips().odd_name);
    t.output_path.reset();
    const QString patch =
        QStringLiteral(R"({"output_dir":{"enabled":true,"path":"%1"}})").arg(custom.path());
    WorkerRun run(t, settings(patch.toUtf8().constData()));
    ASSERT_TRUE(run.run());
    ASSERT_TRUE(run.result().ok) << test::error_of(run.result()).value_or("").toStdString();
    const QString expected = QDir(custom.path()).filePath(QStringLiteral(ODD_NAME_STEM "_1.mp4"));
    EXPECT_TRUE(QFileInfo(expected).isFile()) << expected.toStdString();
}

// Early ends: each gives exactly one completion with its message, and the rows say whether the
// duration was announced first.
struct EarlyCase {
    const char* name;
    enum { MissingFfmpeg, NoDuration, OutputUnderFile, CancelFirst } kind;
    const char* error_prefix;
    bool probed;
    bool cancelled;
};

void PrintTo(const EarlyCase& c, std::ostream* os) {
    *os << c.name;
}

class EarlyEndTest : public EncodeWorkerTest, public ::testing::WithParamInterface<EarlyCase> {};

TEST_P(EarlyEndTest, FinishesOnceWithTheMessage) {
    const EarlyCase& c = GetParam();
    Task t = task(test::clips().clip);
    bool cancel_first = false;
    switch (c.kind) {
        case EarlyCase::MissingFfmpeg:
            ASSERT_TRUE(test::remove_program(app_.path("ffmpeg")));
            break;
        case EarlyCase::NoDuration:
            t = task(test::clips().corrupt, std::nullopt);
            t.output_path = QDir(out_.path()).filePath("sub/out.mp4");
            break;
        case EarlyCase::OutputUnderFile:
            app_.write("blocker", "x");
            t.output_path = app_.path("blocker/sub/out.mp4");
            break;
        case EarlyCase::CancelFirst:
            cancel_first = true;
            break;
    }
    test::ChildPids children;
    WorkerRun run(t, settings(), cancel_first);
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.count("finished"), 1);
    EXPECT_EQ(run.count("probed"), c.probed ? 1 : 0);
    EXPECT_EQ(run.count("progress"), 0);
    const EncodeResult& r = run.result();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.cancelled, c.cancelled);
    EXPECT_EQ(r.output_size, std::nullopt);
    if (c.kind == EarlyCase::CancelFirst) {
        // A cancel is a state, with no failure.
        EXPECT_EQ(r.failure, std::nullopt);
        EXPECT_TRUE(children.pids().isEmpty()) << "an encode was started";
        return;
    }
    ASSERT_TRUE(test::error_of(r).has_value());
    EXPECT_TRUE(test::error_of(r)->startsWith(QString::fromUtf8(c.error_prefix)))
        << test::error_of(r)->toStdString();
    if (c.kind == EarlyCase::NoDuration) {
        EXPECT_TRUE(test::error_of(r)->startsWith("无法解析视频时长：" + t.input_path + "\n"));
        EXPECT_FALSE(QFileInfo::exists(QDir(out_.path()).filePath("sub")))
            << "the output folder is made only when there is something to write";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Worker, EarlyEndTest,
    ::testing::Values(
        EarlyCase{"missing_ffmpeg", EarlyCase::MissingFfmpeg,
                  "未找到 ffmpeg.exe。\n请确认 ffmpeg.exe", false, false},
        EarlyCase{"no_duration", EarlyCase::NoDuration, "无法解析视频时长：", false, false},
        EarlyCase{"output_folder", EarlyCase::OutputUnderFile, "无法创建输出目录：", true, false},
        EarlyCase{"cancel_before_start", EarlyCase::CancelFirst, "", true, true}));

// A program that floods its output (20,000 lines and 1 MB without a line end, twice with the
// retry) reaches the log as a bounded tail: the first lines of each attempt as they come, then
// how many were left out and the latest ones, the very last line included.
TEST_F(EncodeWorkerTest, AFloodOfOutputReachesTheLogAsABoundedTail) {
    ASSERT_TRUE(test::replace_program(test::fake_flooding_ffmpeg(), app_.path("ffmpeg")));
    WorkerRun run(task(test::clips().clip), settings());
    ASSERT_TRUE(run.run());
    EXPECT_FALSE(run.result().ok);
    const QStringList log = run.log();
    EXPECT_LE(log.size(), 2 * TASK_LOG_LINES + 1);
    EXPECT_EQ(log.first(), "flood line 1");
    const QStringList left_out = log.filter("行输出）");
    ASSERT_EQ(left_out.size(), 1) << log.mid(0, 3).join('\n').toStdString();
    // Each attempt printed 20,001 lines; the retry line is one more.
    EXPECT_EQ(left_out.first(),
              QStringLiteral("…（省略 %1 行输出）").arg(2 * 20001 + 1 - 2 * TASK_LOG_LINES));
    EXPECT_EQ(log.at(log.size() - 2), "flood line 20000");
    EXPECT_EQ(log.last(), QString(MAX_LINE_BYTES, u'x') + "…");

    // The task keeps the latest lines behind a line that says earlier ones are gone.
    Task kept;
    for (const QString& line : log) {
        append_log(kept, log_line(line));
    }
    ASSERT_EQ(kept.log.size(), TASK_LOG_LINES);
    const QStringList kept_lines = log_lines(kept.log);
    EXPECT_EQ(kept_lines.first(), "…（更早的输出已省略）");
    EXPECT_EQ(kept_lines.last(), log.last());
    EXPECT_EQ(kept_lines.at(1), log.at(log.size() - TASK_LOG_LINES + 1));
}

TEST_F(EncodeWorkerTest, FailsTwiceWithTheRetryLineBetween) {
    test::ChildPids children;
    WorkerRun run(task(test::clips().corrupt), settings());
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.count("finished"), 1);
    EXPECT_EQ(children.pids().size(), 2);  // two encodes
    const QStringList log = run.log();
    const qsizetype retry = log.indexOf("第 1 次失败，自动重试…");
    ASSERT_GT(retry, 0) << log.join('\n').toStdString();
    EXPECT_LT(retry, log.size() - 1);  // the second attempt's lines follow
    EXPECT_EQ(log.filter("自动重试").size(), 1);
    // Both attempts ended with the same complaint.
    EXPECT_EQ(log.at(retry - 1), log.last());
    EXPECT_TRUE(log.last().contains("Invalid data found")) << log.last().toStdString();
    ASSERT_TRUE(test::error_of(run.result()).has_value());
    EXPECT_TRUE(test::error_of(run.result())->startsWith("ffmpeg 退出码 1\n"));
}

TEST_F(EncodeWorkerTest, CancelInTheMiddleStopsFfmpeg) {
    test::ChildPids children;
    WorkerRun run(task(test::clips().long_clip, 60.0), settings());
    run.on_progress = [&](double f) {
        if (f > 0) {
            run.worker().cancel();
        }
    };
    ASSERT_TRUE(run.run());
    EXPECT_TRUE(run.worker().cancelled());
    EXPECT_EQ(run.count("finished"), 1);
    EXPECT_TRUE(run.result().cancelled);
    EXPECT_TRUE(run.result().cancelled);
    EXPECT_EQ(run.result().failure, std::nullopt) << "a cancel is no failure";
    ASSERT_EQ(children.pids().size(), 1);  // no retry after a cancel
    EXPECT_FALSE(test::process_exists(children.pids().first()));
}

// A file in the list whose source became a pipe nobody writes (a stalled share) before its
// encode: the duration probe waits on it, and a cancel or the probe deadline ends the worker.
struct StuckSourceCase {
    const char* name;
    bool cancel;      // cancel once the probe's ffmpeg runs; otherwise the deadline ends it
    int deadline_ms;  // the worker's probe deadline
};

class StuckSourceTest : public EncodeWorkerTest,
                        public ::testing::WithParamInterface<StuckSourceCase> {};

TEST_P(StuckSourceTest, EndsPromptlyWithoutFfmpegLeft) {
    const StuckSourceCase& c = GetParam();
    const QString source = test::stalled_source(out_.path(), "was_a_file.mp4");
    ASSERT_FALSE(source.isEmpty());
    test::ChildPids children;
    WorkerRun run(task(source, std::nullopt), settings());
    run.worker().set_probe_deadline(c.deadline_ms);
    QElapsedTimer clock;
    std::atomic<qint64> cancelled_at{-1};
    if (c.cancel) {
        children.set_on_started([&] {
            cancelled_at = clock.elapsed();
            run.worker().cancel();
        });
    }
    clock.start();
    ASSERT_TRUE(run.run(30000)) << "the worker did not finish";
    const qint64 took = clock.elapsed();
    EXPECT_EQ(run.count("finished"), 1);
    EXPECT_EQ(run.count("probed"), 0);
    EXPECT_EQ(run.count("progress"), 0);
    const EncodeResult& r = run.result();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.cancelled, c.cancel);
    if (c.cancel) {
        ASSERT_GE(cancelled_at.load(), 0);
        EXPECT_LT(took - cancelled_at.load(), 1000) << "stopped within a second of the cancel";
        EXPECT_EQ(r.failure, std::nullopt) << "a cancel is no failure";
    } else {
        EXPECT_GE(took, c.deadline_ms);
        EXPECT_LT(took, c.deadline_ms + 1500);
        ASSERT_TRUE(test::error_of(r).has_value());
        EXPECT_TRUE(test::error_of(r)->contains("超时")) << test::error_of(r)->toStdString();
    }
    ASSERT_EQ(children.pids().size(), 1) << "only the duration probe ran";
    EXPECT_FALSE(test::process_exists(children.pids().first())) << "ffmpeg is still there";
}

INSTANTIATE_TEST_SUITE_P(Fifo, StuckSourceTest,
                         ::testing::Values(StuckSourceCase{"cancelled_while_probing", true, 120000},
                                           StuckSourceCase{"probe_past_its_deadline", false, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EncodeWorkerTest, EscapingFailureBecomesAThreadErrorResult) {
    // A program root whose "ffmpeg" cannot be executed: found, but the encode cannot start it.
    ASSERT_TRUE(test::remove_program(app_.path("ffmpeg")));
    app_.write(QFileInfo(test::placed_program(app_.path("ffmpeg"))).fileName(), "not a program");
    WorkerRun run(task(test::clips().clip), settings());
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.count("finished"), 1);
    ASSERT_TRUE(test::error_of(run.result()).has_value());
    EXPECT_TRUE(test::error_of(run.result())->startsWith("线程异常："))
        << test::error_of(run.result())->toStdString();
    EXPECT_FALSE(run.result().ok);
    EXPECT_FALSE(run.result().cancelled);
    const QStringList log = run.log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().contains("FfmpegError")) << log.first().toStdString();
    EXPECT_TRUE(log.first().contains("step: encode")) << log.first().toStdString();
}

// "智能画质": the CRF is searched on the samples first (the bar's first share), then the file is
// encoded at it; the result carries the choice for the row and the info dialog.
// "目标体积" over a file already within the target: the preset's own encode (one ffmpeg and the
// read-back, the very same output), never two passes aimed at the file's own size.
TEST_F(EncodeWorkerTest, AFileWithinTheTargetGetsThePresetsEncode) {
    const QString out = QDir(out_.path()).filePath("out.mp4");
    WorkerRun plain(task(test::clips().clip), settings());
    ASSERT_TRUE(plain.run());
    ASSERT_TRUE(plain.result().ok);
    const qint64 by_preset = QFileInfo(out).size();
    ASSERT_TRUE(QFile::remove(out));

    test::ChildPids children;
    WorkerRun run(task(test::clips().clip), settings(R"({"smart":{"mode":"target_size",
                                                          "target_mb":10}})"));
    ASSERT_TRUE(run.run());
    const EncodeResult& r = run.result();
    const QString log = run.log().join('\n');
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString() << log.toStdString();
    EXPECT_EQ(children.pids().size(), 2) << log.toStdString();
    EXPECT_EQ(QFileInfo(out).size(), by_preset);
    EXPECT_LT(by_preset, QFileInfo(test::clips().clip).size() * 9 / 10) << "no near-copy";
    EXPECT_TRUE(log.contains(QStringLiteral("源文件已小于目标体积（10 MB）：按预设正常压缩")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("第一遍"))) << log.toStdString();
}

TEST_F(EncodeWorkerTest, TargetQualitySearchesThenEncodesAtTheChosenCrf) {
    clear_quality_search_cache();
    test::ChildPids children;
    WorkerRun run(task(test::clips().clip), settings(R"({"smart":{"mode":"target_quality"}})"));
    ASSERT_TRUE(run.run());
    const EncodeResult& r = run.result();
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString()
                      << run.log().join('\n').toStdString();
    ASSERT_TRUE(r.quality.has_value());
    EXPECT_GE(r.quality->probes, 1);
    EXPECT_GE(r.quality->crf, CRF_MIN);
    EXPECT_LE(r.quality->crf, CRF_MAX);
    // Each probe is an encode and a comparison, then comes the encode itself.
    EXPECT_GE(children.pids().size(), 2 * r.quality->probes + 1);
    QList<double> progress;
    for (const Event& e : run.events()) {
        if (e.kind == "progress") {
            progress << e.number;
        }
    }
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress.first(), QUALITY_SEARCH_SHARE);
    const QStringList log = run.log();
    EXPECT_FALSE(log.filter(QStringLiteral("智能画质：分析中")).isEmpty())
        << log.join('\n').toStdString();
    // The encode ran at the chosen CRF.
    EXPECT_TRUE(QFileInfo(r.output_path).isFile());
    EXPECT_FALSE(log.filter(QStringLiteral("选用 CRF %1").arg(r.quality->crf)).isEmpty());
}

// An ffmpeg that lists libvmaf but cannot run it: every comparison fails. The file is still
// compressed, at the level's usual CRF, and the log says why.
TEST_F(EncodeWorkerTest, AFailedQualitySearchFallsBackToTheLevelsUsualCrf) {
    clear_quality_search_cache();
    ASSERT_TRUE(test::replace_program(test::fake_vmaf_ffmpeg(), app_.path("ffmpeg")));
    const ScopedEnv real("REAL_FFMPEG", ffmpeg_.toUtf8());
    const ScopedEnv calls_log("FAKE_VMAF_LOG", QDir(out_.path()).filePath("calls.log").toUtf8());
    WorkerRun run(task(test::clips().clip), settings(R"({"smart":{"mode":"target_quality"}})"));
    ASSERT_TRUE(run.run());
    const EncodeResult& r = run.result();
    const QStringList log = run.log();
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString()
                      << log.join('\n').toStdString();
    EXPECT_FALSE(r.quality.has_value());
    EXPECT_FALSE(
        log.filter(QStringLiteral("智能画质：无法分析，按「标准」的常用 CRF 28 压缩")).isEmpty())
        << log.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(r.output_path).isFile());
    QFile calls(QDir(out_.path()).filePath("calls.log"));
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    // The encode itself, the last call that encodes (the output's header is read after it), ran
    // at that CRF.
    QList<QByteArray> lines = calls.readAll().trimmed().split('\n');
    lines.removeIf([](const QByteArray& line) { return !line.contains(" -crf "); });
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(" -crf 28 ")) << lines.last().toStdString();
}

TEST_F(EncodeWorkerTest, CancelDuringTheQualitySearchStopsItsFfmpeg) {
    clear_quality_search_cache();
    test::ChildPids children;
    WorkerRun run(task(test::clips().clip), settings(R"({"smart":{"mode":"target_quality"}})"));
    children.set_on_started([&] { run.worker().cancel(); });
    ASSERT_TRUE(run.run());
    EXPECT_TRUE(run.result().cancelled);
    EXPECT_FALSE(run.result().quality.has_value());
    // Cancelled as the search's first child started (the filter listing of this program's
    // ffmpeg): no sample, no encode, no retry after it.
    ASSERT_EQ(children.pids().size(), 1);
    EXPECT_FALSE(test::process_exists(children.pids().first()));
    EXPECT_TRUE(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
}  // namespace torvix
