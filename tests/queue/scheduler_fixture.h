#pragma once

// The scheduler without a window: a front end that records what the scheduler says, a task
// list of real clips, and real encode workers on the real ffmpeg (or scripted ones).
#include "core/settings_store.h"
#include "ffmpeg/media_fixture.h"
#include "queue/encode_worker.h"
#include "queue/run_members.h"
#include "queue/scheduler.h"
#include "support/task_status_print.h"
#include "support/temp_app.h"
#include "table/engine_text.h"
#include "table/formatting.h"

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

// Records what the scheduler says happened; keeps the progress maps and the selection a table
// would keep.
class RecordingView {
public:
    void attach(const Scheduler& s, const TaskList& tasks) {
        QObject::connect(&s, &Scheduler::notice, &context_,
                         [this](const Notice& n) { toasts << notice_text(n); });
        QObject::connect(&s, &Scheduler::run_started, &context_, [this] { ++runs_started; });
        QObject::connect(&s, &Scheduler::run_lock_changed, &context_,
                         [this](bool locked) { params_enabled = !locked; });
        QObject::connect(&s, &Scheduler::task_changed, &context_,
                         [this](const QString& id) { updated << id; });
        QObject::connect(&s, &Scheduler::progress_set, &context_,
                         [this](const QString& id, double v) {
                             disp[id] = v;
                             target[id] = v;
                         });
        QObject::connect(&s, &Scheduler::progress_target, &context_,
                         [this](const QString& id, double v) { target[id] = v; });
        QObject::connect(&s, &Scheduler::encode_started, &context_,
                         [this](const QString& id, bool first) {
                             if (first) {
                                 focused << id;
                             }
                         });
        QObject::connect(&s, &Scheduler::queue_jumped, &context_,
                         [this, &tasks](const QString& id) {
                             ++refreshes;
                             selected = {id};
                             pulses << tasks.index_of(id);
                         });
        QObject::connect(&s, &Scheduler::list_cleared, &context_, [this] {
            disp.clear();
            target.clear();
            ++forgets;
            ++refreshes;
        });
        QObject::connect(&s, &Scheduler::shutdown_due, &context_, [this] { ++countdowns; });
    }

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
    int countdowns = 0;

private:
    QObject context_;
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
        EXPECT_TRUE(test::place_program(test::real_ffmpeg(), app_.path("ffmpeg")));
        settings.output_dir = out_.path();
        view.attach(sched, tasks);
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
    // What the kept outputs saved against their sources on disk, as the run's messages say it.
    QString saved() const {
        long long bytes = 0;
        for (const Task& t : tasks) {
            if (t.status == TaskStatus::Completed && !t.larger_dropped && t.output_size) {
                bytes += QFileInfo(t.input_path).size() - *t.output_size;
            }
        }
        return fmt_mb(static_cast<double>(bytes));
    }
    QString out_file(const QString& name) const { return QDir(out_.path()).filePath(name); }
    bool idle() const { return !run.running.load() && sched.workers().isEmpty(); }
    bool encoding(const QString& id, double past = 0.0) {
        const Task* t = tasks.find(id);
        return t != nullptr && t->status == TaskStatus::Encoding && t->progress > past;
    }

    TempApp app_;
    QTemporaryDir in_;
    QTemporaryDir out_;
    BatchOptions settings;
    TaskList tasks;
    RunState run;
    RecordingView view;
    // Real workers unless a test scripts them; every start is recorded.
    WorkerFactory make_worker;
    QStringList started;  // task ids in the order their encodes started
    int max_parallel = 0;
    Scheduler sched{tasks, run, [this](const Task& t, const BatchOptions& s) {
                        started << t.id;
                        max_parallel =
                            std::max(max_parallel, static_cast<int>(sched.workers().size()) + 1);
                        return make_worker ? make_worker(t, s) : new EncodeWorker(t, s);
                    }};
};

}  // namespace torvix::test
