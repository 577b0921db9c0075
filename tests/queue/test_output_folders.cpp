// The output folders a run creates with "保存目录结构" on, seen on disk with real encodes: a
// folder appears only when a file is about to be written into it, and a run takes back the ones
// it created and left empty, deepest first, never one that was there before or holds anything.
#include "queue/scheduler_fixture.h"
#include "support/failure_words.h"

#include <ostream>

namespace torvix {
namespace {

using test::SchedulerTest;
using test::wait_until;

class OutputFolders : public SchedulerTest {
protected:
    OutputFolders() { settings.keep_structure = true; }

    // A copy of `clip` at in/<rel_dir>/<name>, listed as a file of an added folder.
    QString add_in(const QString& clip, const QString& rel_dir, const QString& name,
                   double duration = 2.0) {
        const QString dir = QDir(in_.path()).filePath(rel_dir);
        EXPECT_TRUE(QDir().mkpath(dir));
        const QString path = QDir(dir).filePath(name);
        EXPECT_TRUE(QFile::copy(clip, path));
        Task t = tasks.make_task(path, rel_dir, QFileInfo(path).size());
        MediaInfo m;
        m.duration = duration;
        m.vcodec = "h264";
        m.pix_fmt = "yuv420p";
        t.media = m;
        const QString id = t.id;
        tasks.append(std::move(t));
        return id;
    }
    QString out_dir(const QString& rel) const { return QDir(out_.path()).filePath(rel); }
    bool is_dir(const QString& rel) const { return QFileInfo(out_dir(rel)).isDir(); }
};

struct FolderCase {
    const char* name;
    QStringList existing;  // output folders made before the run
    QStringList good;      // "rel_dir/name" sources that encode
    QStringList bad;       // "rel_dir/name" sources that are no media and fail
    QStringList kept;      // output folders there after the run
    QStringList gone;      // output folders not there after the run
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class FolderCases : public OutputFolders, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderCases, OnlyTheEmptyFoldersThisRunCreatedGo) {
    const FolderCase& c = GetParam();
    for (const QString& rel : c.existing) {
        ASSERT_TRUE(QDir().mkpath(out_dir(rel)));
    }
    QStringList good_ids;
    QStringList bad_ids;
    for (const QString& file : c.good) {
        good_ids << add_in(test::clips().clip, QFileInfo(file).path(), QFileInfo(file).fileName());
    }
    for (const QString& file : c.bad) {
        bad_ids << add_in(test::clips().corrupt, QFileInfo(file).path(),
                          QFileInfo(file).fileName());
    }
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return idle(); }));

    for (const QString& id : good_ids) {
        EXPECT_EQ(task(id).status, TaskStatus::Completed)
            << test::error_of(task(id)).value_or("").toStdString();
        EXPECT_TRUE(QFileInfo(task(id).output_path.value_or("")).isFile());
    }
    for (const QString& id : bad_ids) {
        EXPECT_EQ(task(id).status, TaskStatus::Failed);
    }
    for (const QString& rel : c.kept) {
        EXPECT_TRUE(is_dir(rel)) << rel.toStdString();
    }
    for (const QString& rel : c.gone) {
        EXPECT_FALSE(QFileInfo::exists(out_dir(rel))) << rel.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    KeepStructure, FolderCases,
    ::testing::Values(
        FolderCase{"all_failed", {}, {}, {"Trip/Day1/a.mp4"}, {}, {"Trip"}},
        FolderCase{
            "one_succeeded", {}, {"Trip/Day1/good.mp4"}, {"Trip/Day1/bad.mp4"}, {"Trip/Day1"}, {}},
        FolderCase{"existed_before", {"Trip/Day1"}, {}, {"Trip/Day1/bad.mp4"}, {"Trip/Day1"}, {}},
        FolderCase{"parent_existed", {"Trip"}, {}, {"Trip/Day1/bad.mp4"}, {"Trip"}, {"Trip/Day1"}},
        FolderCase{"sibling_succeeded",
                   {},
                   {"Trip/Day2/good.mp4"},
                   {"Trip/Day1/bad.mp4"},
                   {"Trip/Day2"},
                   {"Trip/Day1"}}));

TEST_F(OutputFolders, AFolderIsMadeOnlyWhenItsFirstOutputIsAboutToBeWritten) {
    // The source's length is unknown and cannot be read: it fails before ffmpeg would write.
    const QString id = add_in(test::clips().corrupt, "Trip/Day1", "bad.mp4", 0.0);
    bool existed_at_failure = true;
    QObject context;
    QObject::connect(&sched, &Scheduler::task_changed, &context, [&](const QString& tid) {
        if (tid == id && task(id).status == TaskStatus::Failed) {
            existed_at_failure = QFileInfo::exists(out_dir("Trip"));
        }
    });
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    ASSERT_EQ(task(id).status, TaskStatus::Failed);
    EXPECT_FALSE(existed_at_failure);
}

TEST_F(OutputFolders, AFolderWithSomebodysFileInItIsKept) {
    const QString id = add_in(test::clips().long_clip, "Trip/Day1", "long.mp4", 60.0);
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return encoding(id, 0.01); }));
    // The run made the folder; somebody saves a file there meanwhile.
    QFile users(out_dir("Trip/Day1/notes.txt"));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    users.write("the user's");
    users.close();
    sched.cancel_task(id);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_TRUE(QFileInfo(users.fileName()).isFile());
    EXPECT_EQ(QDir(out_dir("Trip/Day1")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"notes.txt"})
        << "only the temporary file went";
}

// A run killed before its end could not take back its folders; the list it kept lets the next
// start of the program, or the next run, do it. Only empty ones go.
TEST_F(OutputFolders, TheFoldersAKilledRunLeftEmptyGoAtTheNextStartOrRun) {
    QTemporaryDir contents;
    const QString list = QDir(contents.path()).filePath("created_folders.json");
    const auto killed_run = [&](const QStringList& outputs) {
        CreatedFolders killed(list);  // dropped without its clean-up, as a kill leaves it
        for (const QString& rel : outputs) {
            ASSERT_EQ(killed.create_for(out_dir(rel)), std::nullopt);
        }
    };
    killed_run({"Old/Day1/a_1.mp4", "Kept/b_1.mp4"});
    QFile user(out_dir("Kept/notes.txt"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.close();

    sched.keep_folder_list(list);  // the program starts
    EXPECT_FALSE(is_dir("Old")) << "emptied, deepest first";
    EXPECT_TRUE(is_dir("Kept"));
    EXPECT_FALSE(QFileInfo::exists(list));

    killed_run({"Again/c_1.mp4"});
    const QString id = add_in(test::clips().clip, "Trip", "v.mp4");
    sched.start_queue(settings);
    EXPECT_FALSE(is_dir("Again")) << "taken back when the next run starts";
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_EQ(task(id).status, TaskStatus::Completed)
        << test::error_of(task(id)).value_or("").toStdString();
    EXPECT_TRUE(QFileInfo::exists(out_dir("Trip/v_1.mp4")));
    EXPECT_FALSE(QFileInfo::exists(list)) << "a run that ends leaves no list";
}

TEST_F(OutputFolders, AnInterruptedRunLeavesNoFolderItCreated) {
    const std::pair<const char*, std::function<void(const QString&)>> actions[] = {
        {"stop", [this](const QString&) { sched.stop_queue(); }},
        {"cancel", [this](const QString& id) { sched.cancel_task(id); }},
        {"clear", [this](const QString&) { sched.clear_queue(); }},
        {"close", [this](const QString&) { sched.shutdown(); }},
    };
    for (const auto& [name, act] : actions) {
        SCOPED_TRACE(name);
        const QString rel = QStringLiteral("Trip/") + QString::fromUtf8(name);
        const QString id = add_in(test::clips().long_clip, rel, "long.mp4", 60.0);
        sched.start_queue(settings);
        ASSERT_TRUE(wait_until([&] { return encoding(id, 0.01); }));
        ASSERT_TRUE(is_dir(rel)) << "ffmpeg writes into the mirrored folder";
        act(id);
        if (QString::fromUtf8(name) != u"close") {
            ASSERT_TRUE(wait_until([&] { return idle(); }));
        }
        EXPECT_FALSE(QFileInfo::exists(out_dir("Trip")))
            << QDir(out_.path()).entryList().join(", ").toStdString();
        tasks.remove_if([](const Task&) { return true; });
    }
}

}  // namespace
}  // namespace torvix
