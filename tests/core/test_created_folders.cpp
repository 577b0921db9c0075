// The output folders a run creates, written down as they are made so that a run killed before
// its end leaves them to the next: real folders and a real list file in a temporary folder.
#include "core/created_folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace torvix {
namespace {

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A run killed in the middle: nothing of its own clean-up runs, so its folders are only in the
// list. The next take-back removes those still empty, deepest first, and nothing else.
TEST(CreatedFolders, AKilledRunsFoldersGoAtTheNextTakeBackIfStillEmpty) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    const QString list = d.filePath("created_folders.json");
    ASSERT_TRUE(d.mkpath("existing"));
    {
        CreatedFolders killed(list);
        for (const char* output : {"out/Trip/Day1/a_1.mp4", "out/Trip/Day2/b_1.mp4",
                                   "out/Mine/c_1.mp4", "existing/sub/d_1.mp4"}) {
            ASSERT_EQ(killed.create_for(d.filePath(output)), std::nullopt) << output;
        }
        ASSERT_TRUE(QFileInfo::exists(list)) << "written while the run goes";
    }
    write_file(d.filePath("out/Trip/Day2/b_1.mp4"), "an output of the killed run");
    write_file(d.filePath("out/Mine/notes.txt"), "the user's own");

    EXPECT_EQ(CreatedFolders::take_back_listed(list), 2);
    const std::pair<const char*, bool> after[] = {{"out/Trip/Day1", false}, {"existing/sub", false},
                                                  {"out/Trip/Day2", true},  {"out/Trip", true},
                                                  {"out/Mine", true},       {"out", true},
                                                  {"existing", true}};  // there before the run
    for (const auto& [folder, kept] : after) {
        EXPECT_EQ(QFileInfo(d.filePath(folder)).isDir(), kept) << folder;
    }
    EXPECT_FALSE(QFileInfo::exists(list)) << "the list goes with them";
    EXPECT_EQ(CreatedFolders::take_back_listed(list), 0);
}

// A run that reaches its end takes its folders back itself and leaves no list; a damaged list
// or one naming relative paths removes nothing it should not.
TEST(CreatedFolders, ARunThatEndsLeavesNoListAndADamagedListIsDropped) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    const QString list = d.filePath("created_folders.json");
    CreatedFolders run(list);
    ASSERT_EQ(run.create_for(d.filePath("out/x/a_1.mp4")), std::nullopt);
    EXPECT_EQ(run.remove_empty(), 2);
    EXPECT_FALSE(QFileInfo::exists(list));

    ASSERT_TRUE(d.mkpath("empty"));
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const QByteArray& text :
         {QByteArray("not a list at all"), QByteArray(R"(["empty", "./empty", 7, null])")}) {
        write_file(list, text);
        EXPECT_EQ(CreatedFolders::take_back_listed(list), 0) << text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(list));
    }
    QDir::setCurrent(cwd);
    EXPECT_TRUE(QFileInfo(d.filePath("empty")).isDir()) << "a relative entry is no folder of ours";
}

}  // namespace
}  // namespace torvix
