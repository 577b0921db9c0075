// Orderings real ffmpeg cannot produce on demand: workers that report exactly when and what the
// test says, on their own threads, through the same queued signals as real ones.
#include "core/partial_output.h"
#include "queue/scheduler_fixture.h"
#include "support/failure_words.h"

#include <QMutex>
#include <QPointer>
#include <QWaitCondition>

namespace torvix {
namespace {

using test::wait_until;

// Holds its thread until the test releases it with a result; a cancel only raises the flag.
class ScriptedWorker : public EncodeWorker {
public:
    // With ends_on_cancel the thread also leaves its wait when it sees the cancel flag. Without it
    // a cancelled worker stays held until release(), which lets a test choose when each cancel is
    // reported.
    ScriptedWorker(const Task& t, const BatchOptions& s, bool ends_on_cancel)
        : EncodeWorker(t, s), ends_on_cancel_(ends_on_cancel) {}
    // A thread still held would make wait() block forever, so it is released first. Both steps
    // belong in this destructor, because run() uses the mutex, the condition and the result, which
    // are destroyed right after it.
    ~ScriptedWorker() override {
        release({});
        wait();
    }

    // The first release wins and later ones are ignored, so the fixture and the destructor can
    // release again without changing what a test has reported. The result is stored under the lock
    // together with the flag, so run() can't see one without the other.
    void release(const EncodeResult& r) {
        QMutexLocker lock(&mutex_);
        if (!released_) {
            result_ = r;
            released_ = true;
            cond_.wakeAll();
        }
    }

protected:
    // Waits for a release, or for a cancel if the worker ends on one, then emits the result from
    // this thread. The scheduler gets it when the test thread next processes events, not at the
    // moment of the emit.
    void run() override {
        EncodeResult r;
        {
            QMutexLocker lock(&mutex_);
            while (!released_) {
                // Inside the class this name is the worker's own flag, not the free function below
                // that builds a result.
                if (ends_on_cancel_ && cancelled()) {
                    result_ = EncodeResult{};
                    result_.cancelled = true;
                    break;
                }
                // Raising the cancel flag doesn't wake the condition, so the wait times out every
                // 10 ms to look at it again.
                cond_.wait(&mutex_, 10);
            }
            // Copied under the lock, so the signal goes out with the mutex free and a later
            // release can't alter what is sent.
            r = result_;
        }
        emit encode_finished(task_id(), r);
    }

private:
    QMutex mutex_;
    QWaitCondition cond_;
    bool released_ = false;
    EncodeResult result_;
    const bool ends_on_cancel_;
};

EncodeResult cancelled() {
    EncodeResult r;
    r.cancelled = true;
    return r;
}

// A successful result with a made-up size. No output file is written, so a test recognises its
// result by this number in the task's output_size.
EncodeResult ok(long long size) {
    EncodeResult r;
    r.ok = true;
    r.output_size = size;
    return r;
}

// Puts scripted workers in place of real ones and keeps them by task id, so that a test starts the
// queue as usual and then decides which worker reports, when, and with what.
class ScriptedScheduler : public test::SchedulerTest {
protected:
    ScriptedScheduler() {
        // cancel_ends_workers is read as each worker is made, so a test has to set it before the
        // queue starts.
        make_worker = [this](const Task& t, const BatchOptions& s) {
            auto* w = new ScriptedWorker(t, s, cancel_ends_workers);
            workers[t.id] = w;
            return w;
        };
    }
    // Runs before the base fixture is torn down, so no thread is left held while the scheduler
    // goes away. Workers already deleted show as null, and those already released ignore the
    // second result.
    ~ScriptedScheduler() override {
        for (const QPointer<ScriptedWorker>& w : workers) {
            if (w != nullptr) {
                w->release(cancelled());
            }
        }
    }
    // Lets a worker report and delivers its result.
    void report(const QString& id, const EncodeResult& r) {
        // Fails for a task that never got a worker or whose worker is gone. The assertion returns
        // from this helper, not from the test that called it.
        ASSERT_NE(workers.value(id), nullptr);
        QPointer<ScriptedWorker> w = workers.value(id);
        w->release(r);
        // Once the thread has ended, its signal is already queued. Without this wait,
        // processEvents() could run too early and deliver nothing.
        w->wait();
        QCoreApplication::processEvents();
    }
    // A file the scripted "encode" leaves behind under its temporary name, as a killed ffmpeg
    // would.
    QString leave_partial(const QString& id) {
        // The name is derived from the task's planned output, so the task needs its output path
        // before this is called.
        const QString path = partial_output_path(task(id).output_path.value_or(""));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("partial");
        return path;
    }

    // QPointer turns null when a worker is deleted, so an ended worker can still be looked up here
    // without a dangling pointer.
    QHash<QString, QPointer<ScriptedWorker>> workers;
    bool cancel_ends_workers = false;  // workers end at once when asked to cancel
};

TEST_F(ScriptedScheduler, FourWorkersReportingDuringAStopInTheirOwnOrder) {
    settings.encode.gpu = true;
    sched.processor_count = [] { return 8; };
    QStringList ids;
    for (const char* name : {"1.mp4", "2.mp4", "3.mp4", "4.mp4", "5.mp4"}) {
        ids << add(test::clips().clip, name);
    }
    sched.start_queue(settings);
    ASSERT_EQ(sched.workers().size(), 4);
    EXPECT_EQ(started, ids.mid(0, 4));
    QStringList partials;
    for (int i = 0; i < 4; ++i) {
        partials << leave_partial(ids[i]);
    }

    sched.stop_queue();
    EXPECT_EQ(view.toasts.last(), "正在停止…");
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(workers[ids[i]]->cancelled()) << "every running worker is asked to stop";
    }
    // The third finishes its file anyway; the others report the cancel in the order 4, 1, 2.
    report(ids[2], ok(1234));
    report(ids[3], cancelled());
    report(ids[0], cancelled());
    EXPECT_TRUE(run.running.load());
    EXPECT_FALSE(view.toasts.last().startsWith("已停止压缩")) << "the stop waits for the last";
    report(ids[1], cancelled());

    EXPECT_FALSE(run.running.load());
    EXPECT_EQ(view.toasts.filter("已停止压缩").size(), 1);
    EXPECT_EQ(view.toasts.last(),
              "已停止压缩：完成 1 个，节省 " + saved() + "；4 个未完成已回到排队，临时文件已清理");
    EXPECT_EQ(task(ids[2]).status, TaskStatus::Completed)
        << "a file finished during the stop keeps it";
    EXPECT_EQ(task(ids[2]).output_size, 1234);
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(task(ids[i]).status, TaskStatus::Queued);
        EXPECT_FALSE(QFileInfo::exists(partials[i]));
    }
    EXPECT_TRUE(QFileInfo::exists(partials[2])) << "a finished output is never deleted";
    EXPECT_EQ(task(ids[4]).status, TaskStatus::Queued);
    EXPECT_EQ(started.size(), 4) << "no file starts while a stop is pending";
    EXPECT_EQ(task(ids[4]).output_path.value_or(""), out_file("5_1.mp4"))
        << "a file that had not started keeps its planned output";
}

TEST_F(ScriptedScheduler, AResultArrivingAfterAStopIsRecordedAndStartsNothing) {
    const QString a = add(test::clips().clip, "a.mp4");
    const QString b = add(test::clips().clip, "b.mp4");
    sched.start_queue(settings);
    // The worker ends, its result still on the way, when the stop comes.
    workers[a]->release(ok(99));
    workers[a]->wait();
    sched.stop_queue();
    EXPECT_EQ(view.toasts.last(), "已停止压缩");
    EXPECT_FALSE(run.running.load());
    EXPECT_TRUE(view.params_enabled);

    QCoreApplication::processEvents();
    EXPECT_EQ(task(a).status, TaskStatus::Completed);
    EXPECT_EQ(task(a).output_size, 99);
    EXPECT_EQ(task(b).status, TaskStatus::Queued);
    EXPECT_EQ(started, QStringList{a});
    EXPECT_FALSE(view.toasts.join('|').contains("本轮压缩完成"));
}

TEST_F(ScriptedScheduler, CancellingAnEncodeWhoseWorkerHasEnded) {
    const QString a = add(test::clips().clip, "a.mp4");
    const QString b = add(test::clips().clip, "b.mp4");
    sched.start_queue(settings);
    workers[a]->release(ok(42));
    workers[a]->wait();

    sched.cancel_task(a);
    EXPECT_EQ(task(a).status, TaskStatus::Cancelled);
    EXPECT_EQ(view.toasts.last(), "已取消：a.mp4");
    EXPECT_FALSE(run.run_ids.contains(a));
    EXPECT_EQ(started, QStringList{a}) << "the slot is free once the result has come";

    // The result on its way is recorded over the cancel, and the next file starts.
    QCoreApplication::processEvents();
    EXPECT_EQ(task(a).status, TaskStatus::Completed);
    EXPECT_EQ(task(a).output_size, 42);
    EXPECT_EQ(started, (QStringList{a, b}));
    report(b, ok(7));
    EXPECT_FALSE(run.running.load());
    EXPECT_EQ(view.toasts.last(), "本轮压缩完成：完成 2 个，节省 " + saved())
        << "the cancel the late result overtook is not counted";
}

TEST_F(ScriptedScheduler, AFailureReasonIsKeptWithinItsBound) {
    const QString a = add(test::clips().clip, "a.mp4");
    sched.start_queue(settings);
    // A tool that prints a megabyte without a line end, the way only a stand-in can on demand.
    EncodeResult failed;
    failed.failure = failure_of(
        FailureKind::ExitCode,
        QString(1 << 20, u'x') + QStringLiteral("\nInvalid data found when processing input"));
    failed.failure->exit_code = 1;
    report(a, failed);
    ASSERT_EQ(task(a).status, TaskStatus::Failed);
    const QString kept = test::error_of(task(a)).value_or("");
    EXPECT_LE(kept.size(), TASK_REASON_CHARS);
    EXPECT_TRUE(kept.startsWith("ffmpeg 退出码 1\n"));
    EXPECT_TRUE(kept.endsWith("\nInvalid data found when processing input"));
}

// A start takes the options once: whatever the caller's copy becomes afterwards, every encode
// of the run is made with what the start was given.
TEST_F(ScriptedScheduler, EveryEncodeOfTheRunGoesByTheOptionsOfItsStart) {
    const QString a = add(test::clips().clip, "a.mp4");
    const QString b = add(test::clips().clip, "b.mp4");
    QHash<QString, bool> muted;
    const WorkerFactory scripted = make_worker;
    make_worker = [&muted, scripted](const Task& t, const BatchOptions& s) {
        muted[t.id] = s.encode.mute;
        return scripted(t, s);
    };
    sched.start_queue(settings);
    settings.encode.mute = true;
    report(a, ok(5));
    ASSERT_TRUE(workers.contains(b)) << "the second file started after the first";
    EXPECT_FALSE(muted.value(a, true));
    EXPECT_FALSE(muted.value(b, true));
    report(b, ok(5));
    EXPECT_TRUE(idle());
}

TEST_F(ScriptedScheduler, TheShutdownSwitchReadAtTheEndOfTheRun) {
    const QString a = add(test::clips().clip, "a.mp4");
    sched.start_queue(settings);
    // Switched on during the run: the countdown comes instead of the summary.
    sched.set_shutdown_when_done(true);
    report(a, ok(5));
    EXPECT_EQ(view.countdowns, 1);
    EXPECT_FALSE(view.toasts.join('|').contains("本轮压缩完成"));
}

TEST_F(ScriptedScheduler, QueueJumpRefusals) {
    const QString enc = add(test::clips().clip, "enc.mp4");
    const QString next = add(test::clips().clip, "next.mp4");
    const QString done = add(test::clips().clip, "done.mp4");
    const QString failed = add(test::clips().clip, "failed.mp4");
    const QString later = add(test::clips().clip, "later.mp4");

    sched.jump_queue(later);
    EXPECT_EQ(view.toasts.last(), "请先开始压缩，才能插队到「压缩中」下方");

    task(done).status = TaskStatus::Completed;
    task(failed).status = TaskStatus::Failed;
    sched.start_queue(settings);
    ASSERT_EQ(task(enc).status, TaskStatus::Encoding);
    const QString joined = add(test::clips().clip, "joined.mp4");  // pending, not in the run
    const auto order = [this] {
        QStringList ids;
        for (const Task& t : tasks) {
            ids << t.id;
        }
        return ids;
    };
    const QStringList order_before = order();

    const int toasts = static_cast<int>(view.toasts.size());
    sched.jump_queue(enc);
    sched.jump_queue("t-no-such-task");
    EXPECT_EQ(view.toasts.size(), toasts) << "its own row and an unknown id: nothing at all";
    for (const QString& id : {done, failed, joined}) {
        sched.jump_queue(id);
        EXPECT_EQ(view.toasts.last(), "只有「排队中」的任务可以插队");
    }
    sched.jump_queue(next);
    EXPECT_EQ(view.toasts.last(), "「next.mp4」已经是下一条，无需插队");
    EXPECT_EQ(order(), order_before);
    EXPECT_TRUE(view.pulses.isEmpty());

    // The only encode has ended and was cancelled, its result still on the way: the run goes
    // on with no encoding row to jump under.
    workers[enc]->release(ok(1));
    workers[enc]->wait();
    sched.cancel_task(enc);
    ASSERT_TRUE(run.running.load());
    sched.jump_queue(later);
    EXPECT_EQ(view.toasts.last(), "当前没有正在压缩的任务，无法插队");
    EXPECT_EQ(order(), order_before);
}

TEST_F(ScriptedScheduler, ClosingMidRunStartsNothingMore) {
    cancel_ends_workers = true;
    const QString a = add(test::clips().clip, "a.mp4");
    const QString b = add(test::clips().clip, "b.mp4");
    sched.start_queue(settings);
    const QString partial = leave_partial(a);
    sched.shutdown();
    QCoreApplication::processEvents();
    EXPECT_EQ(started, QStringList{a}) << "the cancelled result must not start the next file";
    EXPECT_EQ(task(b).status, TaskStatus::Queued);
    EXPECT_FALSE(QFileInfo::exists(partial)) << "the half-written output goes with the close";
    EXPECT_FALSE(view.toasts.join('|').contains("已取消")) << "a close is not a cancel";
    EXPECT_EQ(view.countdowns, 0);
}

TEST_F(ScriptedScheduler, RequeueRefusalsAndTheFocusOfAParallelStart) {
    sched.requeue_tasks(view.selected);
    EXPECT_EQ(view.toasts.last(), "任务列表为空");

    settings.encode.gpu = true;
    sched.processor_count = [] { return 2; };
    const QString a = add(test::clips().clip, "a.mp4");
    const QString b = add(test::clips().clip, "b.mp4");
    sched.start_queue(settings);
    ASSERT_EQ(started, (QStringList{a, b}));
    EXPECT_EQ(view.focused, QStringList{a}) << "only an encode that starts alone takes the focus";
    EXPECT_EQ(run.cur_tid, b) << "the status bar follows the newest encode";

    view.selected = {a, b};
    sched.requeue_tasks(view.selected);
    EXPECT_EQ(view.toasts.last(), "选中的任务正在压缩中，请先「停止」再重新列队");
    EXPECT_EQ(task(a).status, TaskStatus::Encoding);

    report(b, ok(1));
    EXPECT_EQ(run.cur_tid, a) << "the focus passes to the encode still running";
}

// The status bar's remaining time of the file in focus rests on that file's own start and
// length: another encode's probe does not change them, and the focus that passes on takes the
// figures of the encode it passes to.
TEST_F(ScriptedScheduler, TheFocusKeepsTheFiguresOfItsOwnEncode) {
    settings.encode.gpu = true;
    sched.processor_count = [] { return 2; };
    const QString a = add(test::clips().clip, "a.mp4");
    const QString b = add(test::clips().clip, "b.mp4");
    sched.start_queue(settings);
    ASSERT_EQ(started, (QStringList{a, b}));
    ASSERT_EQ(run.cur_tid, b);
    const auto probed = [&](const QString& id, double duration) {
        emit workers.value(id)->probed(id, duration);
        QCoreApplication::processEvents();
    };
    probed(a, 30.0);
    EXPECT_EQ(run.cur_tid, b);
    EXPECT_EQ(run.cur_duration, 0.0) << "b's length is not known yet; a's is not b's";
    probed(b, 60.0);
    EXPECT_EQ(run.cur_duration, 60.0);

    // b is done first: the focus passes to a, with a's length and a's start.
    report(b, ok(1));
    ASSERT_EQ(run.cur_tid, a);
    EXPECT_EQ(run.cur_duration, 30.0);
    probed(b, 90.0);  // late news of an encode that has ended
    EXPECT_EQ(run.cur_duration, 30.0);
    report(a, ok(1));
    EXPECT_FALSE(run.cur_tid.has_value());
}

TEST_F(ScriptedScheduler, PartialDeletionTakesOnlyTheTemporaryFile) {
    const QString a = add(test::clips().clip, "a.mp4");
    Task t = task(a);
    const auto write = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bytes");
    };
    // The program's own temporary file goes; a file under the final name stays, whoever made it.
    t.output_path = out_file("a_1.mp4");
    write(*t.output_path);
    write(partial_output_path(*t.output_path));
    delete_partial(t, 2, 1);
    EXPECT_FALSE(QFileInfo::exists(partial_output_path(*t.output_path)));
    EXPECT_EQ(test::read_file(*t.output_path), "bytes");
    // An unusual plan whose temporary name is the source itself, by name and through a link.
    const QString source_plan = QDir(in_.path()).filePath("a_1.mp4");
    ASSERT_TRUE(QFile::rename(t.input_path, partial_output_path(source_plan)));
    t.input_path = partial_output_path(source_plan);
    t.output_path = source_plan;
    delete_partial(t, 2, 1);
    EXPECT_TRUE(QFileInfo::exists(t.input_path));
    ASSERT_TRUE(QFile::link(t.input_path, partial_output_path(out_file("link.mp4"))));
    t.output_path = out_file("link.mp4");
    delete_partial(t, 2, 1);
    EXPECT_TRUE(QFileInfo::exists(t.input_path));
}

}  // namespace
}  // namespace torvix
