#pragma once

// The scheduler without a window: a front end that records what it is asked to show, a task
// list of real clips, and real encode workers on the real ffmpeg (or scripted ones).
#include "core/settings_store.h"
#include "ffmpeg/media_fixture.h"
#include "queue/encode_worker.h"
#include "queue/run_members.h"
#include "queue/scheduler.h"
#include "support/task_status_print.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

namespace torvix::test {

// Records every request of the scheduler; keeps the progress maps a table would keep.
class RecordingView : public RunView {
public:
    explicit RecordingView(const TaskList& tasks, const RunState& run) : tasks_(tasks), run_(run) {}

    void toast(const QString& msg) override { toasts << msg; }
    void update_status() override {}
    void run_started() override { ++runs_started; }
    void focus_changed() override {}
    void refresh_table(std::optional<QSet<QString>> keep_ids) override {
        ++refreshes;
        if (keep_ids) {
            selected = *keep_ids;
        }
    }
    void update_row(const QString& id) override { updated << id; }
    void sync_row_buttons() override {}
    void apply_row_styles() override {}
    void sync_run_badges(bool renumber) override {
        if (renumber) {
            _number_run(const_cast<TaskList&>(tasks_), run_);
        }
    }
    QSet<QString> selected_ids() const override { return selected; }
    void focus_row(const QString& id) override { focused << id; }
    void play_jump_animation(int row) override { pulses << row; }
    void paint_progress(const QString& id, double value) override { disp[id] = value; }
    void set_target(const QString& id, double value) override { target[id] = value; }
    void start_smooth() override {}
    void forget_rows() override {
        disp.clear();
        target.clear();
        ++forgets;
    }
    void commit_panel() override { ++commits; }
    void set_params_enabled(bool enabled) override { params_enabled = enabled; }
    void refresh_copy_mode_ui() override {}
    void sync_start_button() override {}
    void start_shutdown_countdown() override { ++countdowns; }

    QStringList toasts;
    QStringList updated;
    QSet<QString> selected;
    QStringList focused;
    QList<int> pulses;
    QHash<QString, double> disp;
    QHash<QString, double> target;
    bool params_enabled = true;
    int runs_started = 0;
    int refreshes = 0;
    int forgets = 0;
    int commits = 0;
    int countdowns = 0;

private:
    const TaskList& tasks_;
    const RunState& run_;
};

// Runs the event loop until `done` holds or the time is up; false on time-out.
inline bool wait_until(const std::function<bool()>& done, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest() {
        EXPECT_TRUE(QFile::link(test::real_ffmpeg(), app_.path("ffmpeg")));
        settings = default_settings();
        settings_set(settings, "output_dir", {{"enabled", true}, {"path", u8(out_.path())}});
    }
    ~SchedulerTest() override {
        // Nothing may outlive a test: a run still going is cleared (which waits for its workers).
        if (!sched.workers().isEmpty()) {
            sched.clear_queue();
        }
        wait_until([] { return false; }, 50);
    }

    // A copy of a clip under a name of its own, appended to the list.
    QString add(const QString& clip, const QString& name, double duration = 2.0) {
        const QString path = QDir(in_.path()).filePath(name);
        if (!QFileInfo::exists(path)) {
            EXPECT_TRUE(QFile::copy(clip, path));
        }
        Task t = tasks.make_task(path, QString(), QFileInfo(path).size());
        MediaInfo m;
        m.duration = duration;
        m.vcodec = "h264";
        m.pix_fmt = "yuv420p";
        t.media = m;
        const QString id = t.id;
        tasks.append(std::move(t));
        return id;
    }
    Task& task(const QString& id) { return *tasks.find(id); }
    QString out_file(const QString& name) const { return QDir(out_.path()).filePath(name); }
    bool idle() const { return !run.running.load() && sched.workers().isEmpty(); }
    bool encoding(const QString& id, double past = 0.0) {
        const Task* t = tasks.find(id);
        return t != nullptr && t->status == TaskStatus::Encoding && t->progress > past;
    }

    TempApp app_;
    QTemporaryDir in_;
    QTemporaryDir out_;
    Settings settings;
    TaskList tasks;
    RunState run;
    RecordingView view{tasks, run};
    // Real workers unless a test scripts them; every start is recorded.
    WorkerFactory make_worker;
    QStringList started;  // task ids in the order their encodes started
    int max_parallel = 0;
    Scheduler sched{tasks, settings, run, view, [this](const Task& t, const Settings& s) {
                        started << t.id;
                        max_parallel =
                            std::max(max_parallel, static_cast<int>(sched.workers().size()) + 1);
                        return make_worker ? make_worker(t, s) : new EncodeWorker(t, s);
                    }};
};

}  // namespace torvix::test
