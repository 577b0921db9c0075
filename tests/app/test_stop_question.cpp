// Clearing the list or closing the window while files are being compressed asks first; the
// answer decides whether the encodes go on. Real window, real ffmpeg on a long clip.
#include "app/main_window.h"
#include "app/question_box.h"
#include "app/quiet_window.h"
#include "app/window_parts.h"
#include "ffmpeg/media_fixture.h"
#include "queue/encode_worker.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace torvix;
using torvix::test::quiet_options;
using torvix::test::TempApp;

namespace {

enum class Action { Clear, Close };

// The clear's question: it empties the whole list, not only the encodes.
QString clear_question(int rows) {
    return QStringLiteral(
               "正在压缩 1 个文件。清空会停止压缩，并移除列表中的全部 %1 个文件"
               "（不会删除磁盘上的文件），确定清空吗？")
        .arg(rows);
}

// The idle rows carry No although no question is expected there. If one were asked by mistake, the
// No would be recorded and the test would fail on the non-empty list.
struct StopCase {
    const char* name;
    Action action;
    bool running;
    QMessageBox::StandardButton answer;
};

// Records every question asked and answers it with `answer`.
struct Answerer {
    // Question texts in the order they were asked, so a test can check the wording and the number
    // of questions at once.
    QStringList asked;
    // The installed callback holds `this`, so the object must stay in place while it is installed.
    // Each question is also checked for No as its default button, whatever answer the test gives.
    explicit Answerer(QMessageBox::StandardButton answer) {
        set_question_answerer([this, answer](QMessageBox& box) {
            asked << box.text();
            EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
            return answer;
        });
    }
    // Puts an empty function back. Without this, a later question would call into an object that
    // no longer exists.
    ~Answerer() { set_question_answerer({}); }
};

// Shared by the TEST_P and the TEST_F cases. Only the parameterised one may call GetParam(); the
// others have no parameter and pass their choice to prepare() directly.
struct StopQuestion : ::testing::TestWithParam<StopCase> {
    TempApp app;
    QTemporaryDir out;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a constructor.
    StopQuestion() { EXPECT_TRUE(test::place_program(test::real_ffmpeg(), app.path("ffmpeg"))); }

    // A window with one long file in the list, its encode going when `running`.
    void prepare(MainWindow& w, bool running) {
        // Works on a copy and hands it back through set_batch_options(), so the encode writes into
        // this test's temporary folder.
        BatchOptions o = w.test_seam().store.options();
        o.output_dir = out.path();
        w.set_batch_options(o);
        Task task = w.test_seam().tasks.make_task(test::clips().long_clip, QString(), 1);
        MediaInfo media;
        // The duration is filled in by hand; the test does not read it from the clip.
        media.duration = 60.0;
        task.media = media;
        w.test_seam().tasks.append(task);
        test::part<TableController>(w)->refresh_table();
        w.show();
        // A failing ASSERT leaves only prepare(), not the test that called it. That is why callers
        // look at HasFatalFailure() next.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        if (running) {
            w.start_queue();
            // Waits up to 30 s until the scheduler counts one encode. Callers take
            // workers().first() straight after, which needs a worker to be there.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return test::part<Scheduler>(w)->encodes_in_progress() == 1; }, 30000));
        }
    }
};

TEST_P(StopQuestion, AsksOnlyDuringARunAndNoLeavesEverythingRunning) {
    const StopCase& c = GetParam();
    MainWindow w(quiet_options());
    prepare(w, c.running);
    if (HasFatalFailure()) {
        return;
    }
    // A QPointer turns null if the worker is deleted, so the later null check guards the call to
    // cancelled(). In the idle cases it stays null and is not used.
    QPointer<EncodeWorker> worker =
        c.running ? test::part<Scheduler>(w)->workers().first() : QPointer<EncodeWorker>();
    {
        // The inner scope ends before close_without_asking() below, so the answerer covers only
        // the click or the close under test.
        Answerer answerer(c.answer);
        if (c.action == Action::Clear) {
            QTest::mouseClick(test::named(w, "clear_button"), Qt::LeftButton);
        } else {
            w.close();
        }
        if (c.running) {
            EXPECT_EQ(answerer.asked,
                      QStringList{c.action == Action::Clear
                                      ? clear_question(1)
                                      : QStringLiteral("正在压缩 1 个文件，确定停止吗？")});
        } else {
            EXPECT_TRUE(answerer.asked.isEmpty()) << "an idle list is not asked about";
        }
    }
    // An idle list is cleared or closed without an answer, and a run only stops on Yes.
    // ClearRunningNo gives false, so one row must remain; CloseIdle gives true, so the window must
    // be hidden.
    const bool stopped = !c.running || c.answer == QMessageBox::Yes;
    if (c.action == Action::Clear) {
        EXPECT_EQ(w.test_seam().tasks.size(), stopped ? 0 : 1);
    } else {
        EXPECT_EQ(w.isVisible(), !stopped);
    }
    if (c.running) {
        ASSERT_NE(worker, nullptr);
        // The worker must be cancelled exactly when the action went ahead, so a No must not have
        // touched it.
        EXPECT_EQ(worker->cancelled(), stopped);
        if (!stopped) {
            EXPECT_TRUE(w.test_seam().run.running.load()) << "the run goes on after a no";
            EXPECT_EQ(w.test_seam().tasks.at(0).status, TaskStatus::Encoding);
        }
    }
    w.close_without_asking();  // no encode outlives the test
}

// The last argument names each case after its `name` field. Google Test needs these names to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    ClearOrClose, StopQuestion,
    ::testing::Values(StopCase{"ClearIdle", Action::Clear, false, QMessageBox::No},
                      StopCase{"CloseIdle", Action::Close, false, QMessageBox::No},
                      StopCase{"ClearRunningYes", Action::Clear, true, QMessageBox::Yes},
                      StopCase{"ClearRunningNo", Action::Clear, true, QMessageBox::No},
                      StopCase{"CloseRunningYes", Action::Close, true, QMessageBox::Yes},
                      StopCase{"CloseRunningNo", Action::Close, true, QMessageBox::No}),
    [](const auto& info) { return std::string(info.param.name); });

// The box itself, as the user meets it: Enter takes the default, which keeps the run going.
TEST_F(StopQuestion, TheRealBoxDefaultsToNo) {
    MainWindow w(quiet_options());
    prepare(w, true);
    if (HasFatalFailure()) {
        return;
    }
    QString seen;
    QStringList buttons;
    // The click further down does not return until the box is closed, so the box has to be
    // answered from inside its own event loop. This timer fires there.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Null until the message box is the active modal widget; the next tick, 20 ms later, tries
        // again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        poll.stop();
        seen = box->text();
        for (QAbstractButton* b : box->buttons()) {
            buttons << b->text();
        }
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start(20);
    QTest::mouseClick(test::named(w, "clear_button"), Qt::LeftButton);
    // Stays empty if no box came up, so this also proves that the question was shown.
    EXPECT_EQ(seen, clear_question(1));
    // The order of the buttons in a message box depends on the platform's style, so the texts are
    // sorted before they are compared.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
    EXPECT_EQ(w.test_seam().tasks.size(), 1);
    EXPECT_TRUE(w.test_seam().run.running.load());
    w.close_without_asking();
}

// Clearing during a run empties the list of every row, finished or waiting, and the question
// counts them all.
TEST_F(StopQuestion, TheClearQuestionCountsEveryRowItRemoves) {
    MainWindow w(quiet_options());
    for (int i = 0; i < 5; ++i) {
        // These rows already have a final status and made-up paths, three completed and two
        // failed. With the long clip that prepare() adds, the list holds 5 + 1 = 6 rows.
        Task t = w.test_seam().tasks.make_task(test::clips().clip, QString(), 1);
        t.input_path = out.filePath(QStringLiteral("done%1.mp4").arg(i));
        t.status = i < 3 ? TaskStatus::Completed : TaskStatus::Failed;
        w.test_seam().tasks.append(t);
    }
    prepare(w, true);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_EQ(w.test_seam().tasks.size(), 6);
    {
        Answerer answerer(QMessageBox::Yes);
        QTest::mouseClick(test::named(w, "clear_button"), Qt::LeftButton);
        EXPECT_EQ(answerer.asked, QStringList{clear_question(6)});
    }
    EXPECT_EQ(w.test_seam().tasks.size(), 0);
    EXPECT_FALSE(w.test_seam().run.running.load());
}

// Closes nobody can answer end the run at once.
TEST_F(StopQuestion, ACloseTheProgramAsksForIsNotAQuestion) {
    MainWindow w(quiet_options());
    prepare(w, true);
    if (HasFatalFailure()) {
        return;
    }
    QPointer<EncodeWorker> worker = test::part<Scheduler>(w)->workers().first();
    // No is the answer that would keep the window open, so a question asked here would show up
    // both in `asked` and in the visible window.
    Answerer answerer(QMessageBox::No);
    w.close_without_asking();
    EXPECT_TRUE(answerer.asked.isEmpty());
    EXPECT_FALSE(w.isVisible());
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->cancelled());
}

}  // namespace
