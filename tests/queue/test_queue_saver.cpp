// Saving the queue in the background: changes are coalesced into one save, a flush puts the
// list on disk before it returns, a save handed over is never lost, and a failing disk is only
// logged.
#include "queue/queue_file.h"
#include "queue/queue_saver.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

namespace torvix {
namespace {

using test::TempApp;

void add(TaskList& list, const QString& name) {
    list.append(list.make_task("/videos/" + name, "", 100));
}

QStringList saved_names(const QString& path) {
    QStringList names;
    for (const Task& t : restore_queue(path).tasks) {
        names << t.input_name;
    }
    return names;
}

TEST(QueueSaver, ManyChangesMakeOneSaveOfTheLatestList) {
    TempApp app;
    const QString path = app.path("queue.json");
    TaskList list;
    QueueSaver saver(list, path);
    QSignalSpy saved(&saver, &QueueSaver::saved);
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        add(list, name);
        saver.mark_dirty();
    }
    EXPECT_TRUE(saver.dirty());
    EXPECT_FALSE(QFileInfo::exists(path)) << "nothing is written at the change itself";
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 10000);
    EXPECT_TRUE(saved.at(0).at(0).toBool());
    EXPECT_FALSE(saver.dirty());
    saver.flush();  // nothing new: no second save
    EXPECT_EQ(saver.writes_done(), 1);
    EXPECT_EQ(saved_names(path), QStringList({"a.mp4", "b.mp4", "c.mp4"}));
    EXPECT_EQ(restore_queue(path).seq, 3);
}

TEST(QueueSaver, FlushWritesTheListAsItIsBeforeReturning) {
    TempApp app;
    const QString path = app.path("contents/queue.json");
    TaskList list;
    QueueSaver saver(list, path);
    add(list, "a.mp4");
    saver.mark_dirty();
    saver.flush();
    EXPECT_EQ(saved_names(path), QStringList{"a.mp4"}) << "its folder is made when missing";

    list.at(0).status = TaskStatus::Completed;
    add(list, "b.mp4");
    saver.mark_dirty();
    saver.flush();
    const RestoredQueue back = restore_queue(path);
    ASSERT_EQ(back.tasks.size(), 2u);
    EXPECT_EQ(back.tasks[0].status, TaskStatus::Completed);
    EXPECT_EQ(saver.writes_done(), 2);
}

TEST(QueueSaver, ACopyHandedOverIsWrittenEvenWhenTheSaverGoesAtOnce) {
    TempApp app;
    const QString path = app.path("queue.json");
    TaskList list;
    add(list, "a.mp4");
    {
        QueueSaver saver(list, path);
        saver.save_now();
        list.clear();  // the copy is the saver's own
    }
    EXPECT_EQ(saved_names(path), QStringList{"a.mp4"});
}

TEST(QueueSaver, AFolderThatCannotBeMadeFailsTheSaveAndKeepsGoing) {
    TempApp app;
    // A file where the folder should be.
    const QString blocker = app.write("blocked", "a file");
    TaskList list;
    add(list, "a.mp4");
    QueueSaver saver(list, blocker + "/queue.json");
    QSignalSpy saved(&saver, &QueueSaver::saved);
    saver.save_now();
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 10000);
    EXPECT_FALSE(saved.at(0).at(0).toBool());
    saver.mark_dirty();
    saver.flush();
    EXPECT_EQ(saver.writes_done(), 2) << "a failed save does not stop the next one";
}

}  // namespace
}  // namespace torvix
