#include "app/resource_sampler.h"
#include "app/status_bar.h"
#include "app/window_parts.h"
#include "support/qt_print.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace torvix;

TEST(StatusBar, FormatsRemainingTime) {
    const std::pair<double, const char*> cases[] = {{59.9, "59 秒"},
                                                    {0.0, "0 秒"},
                                                    {-5.0, "0 秒"},
                                                    {61.0, "1 分 1 秒"},
                                                    {3599.0, "59 分 59 秒"},
                                                    {3661.0, "1 时 1 分"},
                                                    {86400.0 * 2, "48 时 0 分"},
                                                    {1e300, "277777777 时 46 分"}};
    for (const auto& [secs, text] : cases) {
        EXPECT_EQ(fmt_eta(secs), QString::fromUtf8(text)) << secs;
    }
    EXPECT_EQ(fmt_mb(16777216.0), "16.0 MB");
}

class StatusBarFixture : public ::testing::Test {
protected:
    std::vector<StatusTask> tasks;
    // The files of the run in progress, as the table marks them.
    QSet<QString> members;
    RunState run;
    double now = 1000.0;
    StatusBar bar{[this] {
                      std::vector<StatusTask> out = tasks;
                      for (StatusTask& t : out) {
                          t.in_run = members.contains(t.id);
                      }
                      return out;
                  },
                  run, nullptr, [this] { return now; }};

    // Moves the clock past both throttles so the next refresh rewrites every field.
    void tick(double secs = 5.0) { now += secs; }
};

TEST_F(StatusBarFixture, AnEmptyListIsIdle) {
    bar.update_status();
    EXPECT_EQ(test::named<QLabel>(bar, "sb_total")->text(), "总进度 0.00%");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_count")->text(), "共 0 个");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_state")->text(), "状态：空闲");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_speed")->text(), "速度：—");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_eta")->text(), "剩余：—");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_elapsed")->text(), "总用时：—");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_teta")->text(), "总剩余：—");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_res")->text(), "CPU —%  GPU —%  内存 —%");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_count")->toolTip(), "当前列表里的视频文件总数");
}

TEST_F(StatusBarFixture, StateFollowsTheTasks) {
    tasks = {{"t1", TaskStatus::Completed, 0.9999995, 10}, {"t2", TaskStatus::Completed, 1.0, 10}};
    bar.update_status();
    EXPECT_EQ(test::named<QLabel>(bar, "sb_total")->text(), "总进度 100.00%");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_state")->text(), "状态：全部完成");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_count")->text(), "共 2 个");

    tasks = {{"t1", TaskStatus::Completed, 1.0, 10},
             {"t2", TaskStatus::Failed, 0.0, 10},
             {"t3", TaskStatus::Queued, 0.5, 10}};
    bar.update_status();
    EXPECT_EQ(test::named<QLabel>(bar, "sb_total")->text(), "总进度 83.33%")
        << "a failed file is over";
    EXPECT_EQ(test::named<QLabel>(bar, "sb_state")->text(), "状态：有任务失败");

    run.running = true;
    bar.update_status();
    EXPECT_EQ(test::named<QLabel>(bar, "sb_state")->text(), "状态：运行中");

    bar.show_state_message("已停止压缩");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_state")->text(), "已停止压缩");
}

TEST_F(StatusBarFixture, RunFiguresFromStartToEnd) {
    tasks = {{"t1", TaskStatus::Encoding, 0.0, 0},
             {"t2", TaskStatus::Queued, 0.0, 0},
             {"t3", TaskStatus::Completed, 1.0, 50}};
    run.running = true;
    members = {"t1", "t2"};
    run.run_scope = true;
    run.run_t0 = now;
    bar.reset_run_figures();
    tick(1);
    bar.update_status();
    EXPECT_EQ(test::named<QLabel>(bar, "sb_teta")->text(), "总剩余：—")
        << "no duration is known yet";
    EXPECT_EQ(test::named<QLabel>(bar, "sb_elapsed")->text(), "总用时：1 秒");

    tasks[0].duration = 100;
    tasks[1].duration = 100;
    tick();
    bar.update_status();
    EXPECT_EQ(test::named<QLabel>(bar, "sb_teta")->text(), "总剩余：估算中…");

    // 50 media seconds done in 10 s of wall time: speed 5x; 150 s left at that rate: 30 s.
    tasks[0].row_progress = 0.5;
    run.cur_tid = "t1";
    run.cur_duration = 100;
    run.job_t0 = run.run_t0;
    now = run.run_t0 + 10;
    bar.refresh_eta_now();
    bar.update_status();
    EXPECT_EQ(test::named<QLabel>(bar, "sb_speed")->text(), "速度：5.00x");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_teta")->text(), "总剩余：30 秒");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_eta")->text(),
              "剩余：10 秒");  // 50 s of media left at 5x
    EXPECT_EQ(test::named<QLabel>(bar, "sb_elapsed")->text(), "总用时：10 秒");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_total")->text(),
              "总进度 50.00%");  // the finished file of an earlier run counts

    // The focus remaining time changes at most every 3.5 s.
    tasks[0].row_progress = 0.9;
    now += 1.0;
    bar.update_status();
    EXPECT_EQ(test::named<QLabel>(bar, "sb_eta")->text(), "剩余：10 秒");

    // The run ends: speed and remaining times go blank, elapsed keeps its last value.
    run.running = false;
    tick();
    bar.update_status();
    EXPECT_EQ(test::named<QLabel>(bar, "sb_speed")->text(), "速度：—");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_eta")->text(), "剩余：—");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_teta")->text(), "总剩余：—");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_elapsed")->text(), "总用时：11 秒");

    // A second run counts only its own files for the speed.
    tasks = {{"t1", TaskStatus::Completed, 1.0, 100}, {"t4", TaskStatus::Encoding, 0.25, 40}};
    run.running = true;
    members = {"t4"};
    run.run_t0 = now;
    run.cur_tid = "t4";
    run.cur_duration = 40;
    run.job_t0 = now;
    bar.reset_run_figures();
    now += 2;
    bar.update_status();
    EXPECT_EQ(test::named<QLabel>(bar, "sb_speed")->text(), "速度：5.00x");
}

// A pause freezes every figure where it found them; after it the run goes on as if the pause
// had not been: the elapsed time leaves it out and the speed is not diluted by it.
TEST_F(StatusBarFixture, APauseFreezesTheFiguresAndLeavesNoTraceInThem) {
    tasks = {{"t1", TaskStatus::Encoding, 0.5, 100}, {"t2", TaskStatus::Queued, 0.0, 100}};
    run.running = true;
    members = {"t1", "t2"};
    run.run_scope = true;
    run.run_t0 = now;
    run.job_t0 = now;
    run.cur_tid = "t1";
    run.cur_duration = 100;
    bar.reset_run_figures();
    now += 10;  // 50 media seconds in 10 s: 5x
    bar.update_status();
    const QStringList before{test::named<QLabel>(bar, "sb_speed")->text(),
                             test::named<QLabel>(bar, "sb_eta")->text(),
                             test::named<QLabel>(bar, "sb_elapsed")->text(),
                             test::named<QLabel>(bar, "sb_teta")->text()};
    EXPECT_EQ(before,
              QStringList({"速度：5.00x", "剩余：10 秒", "总用时：10 秒", "总剩余：30 秒"}));
    EXPECT_EQ(test::named<QLabel>(bar, "sb_state")->text(), "状态：运行中");

    pause_clock(run, now);
    for (int i = 0; i < 3; ++i) {
        now += 600;  // ten minutes at a time, past every throttle
        bar.refresh_eta_now();
        bar.update_status();
        EXPECT_EQ(test::named<QLabel>(bar, "sb_state")->text(), "状态：已暂停");
        EXPECT_EQ(QStringList({test::named<QLabel>(bar, "sb_speed")->text(),
                               test::named<QLabel>(bar, "sb_eta")->text(),
                               test::named<QLabel>(bar, "sb_elapsed")->text(),
                               test::named<QLabel>(bar, "sb_teta")->text()}),
                  before);
    }
    // A second pause call changes nothing; the pause began at the first.
    pause_clock(run, now);

    resume_clock(run, now);
    EXPECT_FALSE(run.paused);
    tasks[0].row_progress = 0.75;  // 25 more media seconds in the next 5 s: still 5x
    now += 5;
    bar.refresh_eta_now();
    bar.update_status();
    EXPECT_EQ(test::named<QLabel>(bar, "sb_state")->text(), "状态：运行中");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_speed")->text(), "速度：5.00x");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_elapsed")->text(), "总用时：15 秒");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_eta")->text(), "剩余：5 秒");
    EXPECT_EQ(test::named<QLabel>(bar, "sb_teta")->text(), "总剩余：25 秒");
}

// A file that failed during the run is over: the run's remaining time and its overall progress
// count it as they count a finished one, whatever share of it had been encoded.
TEST_F(StatusBarFixture, AFailedFileOfTheRunLeavesNoWorkBehind) {
    const struct {
        TaskStatus first;
        double progress;  // what the first file had reached
    } cases[] = {
        {TaskStatus::Completed, 1.0},
        {TaskStatus::Failed, 0.3},
        {TaskStatus::Failed, 0.0},  // its retry had started over
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        tasks = {{"t1", c.first, c.progress, 10}, {"t2", TaskStatus::Encoding, 0.5, 10}};
        run.running = true;
        members = {"t1", "t2"};
        run.run_scope = true;
        run.run_t0 = now - 10;  // 15 of 20 media seconds over in 10 s
        bar.reset_run_figures();
        bar.update_status();
        EXPECT_EQ(test::named<QLabel>(bar, "sb_teta")->text(), "总剩余：3 秒");
        EXPECT_EQ(test::named<QLabel>(bar, "sb_total")->text(), "总进度 75.00%");
    }
}

TEST_F(StatusBarFixture, ASilentEncodeShowsUnlessTheRunIsPaused) {
    tasks = {{"t1", TaskStatus::Encoding, 0.2, 10, true}, {"t2", TaskStatus::Queued, 0.0, 10}};
    run.running = true;
    bar.update_status();
    EXPECT_EQ(test::named<QLabel>(bar, "sb_state")->text(), "状态：无响应");
    pause_clock(run, now);
    bar.update_status();
    EXPECT_EQ(test::named<QLabel>(bar, "sb_state")->text(), "状态：已暂停");
    resume_clock(run, now);
    tasks[0].stalled = false;
    bar.update_status();
    EXPECT_EQ(test::named<QLabel>(bar, "sb_state")->text(), "状态：运行中");
}

// A silent ffmpeg gives no pace to go by: the file's remaining time reads "—" at once, whatever
// the refresh throttle, and comes back at once when the encode moves again. Another file's
// silence leaves the focus file's time alone.
TEST_F(StatusBarFixture, TheRemainingTimeOfASilentEncodeIsADash) {
    tasks = {{"t1", TaskStatus::Encoding, 0.5, 100}, {"t2", TaskStatus::Encoding, 0.5, 100}};
    run.running = true;
    members = {"t1", "t2"};
    run.run_t0 = now;
    run.job_t0 = now;
    run.cur_tid = "t1";
    run.cur_duration = 100;
    bar.reset_run_figures();
    now += 10;
    bar.update_status();
    ASSERT_EQ(test::named<QLabel>(bar, "sb_eta")->text(), "剩余：10 秒");

    struct Step {
        const char* name;
        bool focus_stalled;
        bool other_stalled;
        const char* eta;
    };
    const Step steps[] = {
        {"the other file falls silent", false, true, "剩余：10 秒"},
        {"the focus file falls silent", true, true, "剩余：—"},
        {"it stays silent", true, false, "剩余：—"},
        {"it moves again", false, false, "剩余：10 秒"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        now += 0.5;  // well inside the throttle
        run.job_t0 += 0.5;
        tasks[0].stalled = s.focus_stalled;
        tasks[1].stalled = s.other_stalled;
        bar.update_status();
        EXPECT_EQ(test::named<QLabel>(bar, "sb_eta")->text(), QString::fromUtf8(s.eta));
    }
}

TEST_F(StatusBarFixture, RemainingTimesWaitUntilTheSpeedIsMeasured) {
    // Three clips, 64 s of media.
    tasks = {{"t1", TaskStatus::Encoding, 0.0, 16},
             {"t2", TaskStatus::Queued, 0.0, 16},
             {"t3", TaskStatus::Queued, 0.0, 32}};
    run.running = true;
    members = {"t1", "t2", "t3"};
    run.run_t0 = now;
    run.cur_tid = "t1";
    run.cur_duration = 16;
    run.job_t0 = now;
    bar.reset_run_figures();

    struct Step {
        double at;        // seconds into the run
        double progress;  // of the first clip
        const char* eta;
        const char* total;
    };
    const Step steps[] = {
        {0.5, 0.0, "剩余：估算中…", "总剩余：估算中…"},
        // ffmpeg's first frame: at this pace the batch would take hours.
        {1.6, 0.003, "剩余：估算中…", "总剩余：估算中…"},
        {2.9, 0.1, "剩余：估算中…", "总剩余：估算中…"},
        // 8 s of media in 4 s: 8 s of this clip and 56 s of the batch left at 2x.
        {4.0, 0.5, "剩余：4 秒", "总剩余：28 秒"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        now = run.run_t0 + s.at;
        tasks[0].row_progress = s.progress;
        bar.refresh_eta_now();
        bar.update_status();
        EXPECT_EQ(test::named<QLabel>(bar, "sb_eta")->text(), QString::fromUtf8(s.eta));
        EXPECT_EQ(test::named<QLabel>(bar, "sb_teta")->text(), QString::fromUtf8(s.total));
    }
}

TEST(ResourceSampler, ParsesTheNvidiaToolsFirstLine) {
    // The tool prints one line per GPU and the first one counts. Spaces and a carriage return are
    // trimmed; text that is no number, or no text, gives nullopt and not 0, which would look like
    // an idle GPU.
    EXPECT_EQ(parse_nvidia_smi_output("37\n12\n"), 37.0);
    EXPECT_EQ(parse_nvidia_smi_output(" 5 \r\n"), 5.0);
    EXPECT_EQ(parse_nvidia_smi_output("N/A\n"), std::nullopt);
    EXPECT_EQ(parse_nvidia_smi_output(""), std::nullopt);
}

namespace {

// The stand-in for nvidia-smi (nvidia_smi_standin.cpp) copied into `dir` under the real tool's
// name, for the lookup to find on PATH.
QString install_nvidia_standin(const QTemporaryDir& dir) {
#ifdef Q_OS_WIN
    const QString path = dir.filePath(QStringLiteral("nvidia-smi.exe"));
#else
    const QString path = dir.filePath(QStringLiteral("nvidia-smi"));
#endif
    EXPECT_TRUE(QFile::copy(QStringLiteral(TORVIX_NVIDIA_STANDIN), path)) << TORVIX_NVIDIA_STANDIN;
    return path;
}

// Points the lookup's driver places at `places` for the life of the object, so no driver on the
// machine running the test can answer before the stand-in.
struct ScopedDriverPlaces {
    explicit ScopedDriverPlaces(QStringList places)
        : before(set_nvidia_driver_places_for_tests(std::move(places))) {}
    ~ScopedDriverPlaces() { set_nvidia_driver_places_for_tests(before); }
    ScopedDriverPlaces(const ScopedDriverPlaces&) = delete;
    ScopedDriverPlaces& operator=(const ScopedDriverPlaces&) = delete;
    QStringList before;
};

}  // namespace

TEST(ResourceSampler, SamplesTheMachineAndTheNvidiaTool) {
    QTemporaryDir bin;
    const QString tool = install_nvidia_standin(bin);
    // The stand-in needs nothing else on PATH.
    test::ScopedEnv path("PATH", bin.path().toLocal8Bit());
    QTemporaryDir driver_dir;
    const QString driver_place = driver_dir.filePath(QStringLiteral("nvsmi.exe"));
    ScopedDriverPlaces places({driver_place});
    EXPECT_EQ(find_nvidia_smi(), tool) << "no driver copy: PATH answers";
    ASSERT_TRUE(QFile::copy(tool, driver_place));
    EXPECT_EQ(find_nvidia_smi(), driver_place) << "the driver's own copy answers before PATH";
    ASSERT_TRUE(QFile::remove(driver_place));

    std::atomic<bool> running{false};
    ResourceSampler sampler(running);
    sampler.res_start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sampler.samples_taken() > 0; }, 10000));
    const ResourceLoad load = sampler.snapshot();
    EXPECT_EQ(load.gpu, 37.0);
    EXPECT_GE(load.cpu, 0.0);
    EXPECT_GT(load.mem, 0.0);
    EXPECT_LE(load.mem, 100.0);
    sampler.stop();
    EXPECT_TRUE(sampler.wait(3000)) << "the sampler must end within half a second of a stop";
}

TEST(ResourceSampler, WithoutTheNvidiaToolTheGpuStaysUnknown) {
    QTemporaryDir empty;
    test::ScopedEnv path("PATH", empty.path().toLocal8Bit());
    ScopedDriverPlaces places({empty.filePath(QStringLiteral("nvidia-smi.exe"))});
    EXPECT_EQ(find_nvidia_smi(), std::nullopt);
    std::atomic<bool> running{true};
    ResourceSampler sampler(running);
    sampler.res_start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sampler.samples_taken() > 0; }, 10000));
    EXPECT_EQ(sampler.snapshot().gpu, -1.0);
    EXPECT_GE(sampler.snapshot().cpu, 0.0);

    RunState run;
    std::vector<StatusTask> none;
    StatusBar bar([&] { return none; }, run, &sampler, [] { return 5000.0; });
    bar.sb_idle_tick();
    EXPECT_TRUE(test::named<QLabel>(bar, "sb_res")->text().startsWith("CPU "));
    EXPECT_TRUE(test::named<QLabel>(bar, "sb_res")->text().contains("  GPU —%  内存 "));
    EXPECT_FALSE(test::named<QLabel>(bar, "sb_res")->text().contains("内存 —%"));
}
