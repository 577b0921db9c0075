// Where the program looks for ffmpeg, and the message when it finds none.
#include "core/app_info.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "support/failure_words.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace torvix {
namespace {

using test::ScopedEnv;
using test::TempApp;

// Puts a stub script at `rel` under the app's root and returns its path. The owner's execute bit
// is added to the permissions the file already has, so the stub is marked as a program where the
// system goes by that bit.
QString write_exe(const TempApp& app, const QString& rel) {
    const QString p = app.write(rel, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(p, QFile::permissions(p) | QFile::ExeOwner);
    return p;
}

TEST(FindFfmpeg, MissingGivesTheExactMessage) {
    TempApp app;
    QTemporaryDir empty_path;
    // PATH holds one empty folder, so an ffmpeg installed on the test machine cannot be found and
    // turn the expected exception into a hit.
    ScopedEnv path("PATH", empty_path.path().toUtf8());
    // Windows looks for ffmpeg.exe alone and names the places with its own separators.
#ifdef Q_OS_WIN
    const QStringList places = {"torvix/ffmpeg.exe", "ffmpeg.exe"};
#else
    // The order counts: the message lists the places as they are searched, the torvix folder
    // before the root and, in each, the .exe name before the plain one.
    const QStringList places = {"torvix/ffmpeg.exe", "torvix/ffmpeg", "ffmpeg.exe", "ffmpeg"};
#endif
    QStringList quoted;
    for (const QString& place : places) {
        // Native separators come first, then the doubling, so a Windows path C:\a\ffmpeg.exe is
        // expected as 'C:\\a\\ffmpeg.exe'. A path without backslashes only gains the quotes.
        quoted << "'" + QDir::toNativeSeparators(app.path(place)).replace("\\", "\\\\") + "'";
    }
    const QString expected =
        QStringLiteral(
            "未找到 ffmpeg.exe。\n"
            "请确认 ffmpeg.exe 与主程序位于同一文件夹内（本程序自带，无需另装）。\n"
            "已查找：[") +
        quoted.join(", ") + "]";
    try {
        find_ffmpeg();
        FAIL() << "found something";
    } catch (const FfmpegError& e) {
        EXPECT_EQ(failure_text(e.failure()), expected);
    }
}

TEST(FindFfmpeg, MessageDoublesBackslashes) {
    // section(..., 1) keeps what follows the label, so only the bracketed list is compared. Four
    // backslashes in the literal are two in the message, for one in the path passed in.
    EXPECT_EQ(ffmpeg_missing_message({"C:\\App\\torvix\\ffmpeg.exe", "C:\\App\\ffmpeg.exe"})
                  .section(QStringLiteral("已查找："), 1),
              QStringLiteral("['C:\\\\App\\\\torvix\\\\ffmpeg.exe', 'C:\\\\App\\\\ffmpeg.exe']"));
}

TEST(FindFfmpeg, CandidatesIncludeTheUnpackFolderOnlyWhenThereIsOne) {
#ifdef Q_OS_WIN
    EXPECT_EQ(ffmpeg_candidates("C:/r"),
              (QStringList{"C:\\r\\torvix\\ffmpeg.exe", "C:\\r\\ffmpeg.exe"}));
    const QStringList with = ffmpeg_candidates("C:/r", QStringLiteral("C:/tmp/_MEI1"));
    ASSERT_EQ(with.size(), 3);
    EXPECT_EQ(with[2], "C:\\tmp\\_MEI1\\ffmpeg.exe");
#else
    // Two folders with two names each make 4; the unpack folder adds its own two names at the end,
    // at indexes 4 and 5, with no torvix subfolder of its own.
    EXPECT_EQ(ffmpeg_candidates("/r").size(), 4);
    const QStringList with = ffmpeg_candidates("/r", QStringLiteral("/tmp/_MEI1"));
    ASSERT_EQ(with.size(), 6);
    EXPECT_EQ(with[4], "/tmp/_MEI1/ffmpeg.exe");
    EXPECT_EQ(with[5], "/tmp/_MEI1/ffmpeg");
#endif
}

// Each row puts programs at some of the places; the first place in search order wins. Windows
// looks for ffmpeg.exe only (a file without the suffix is no program there), so some rows have
// another winner there, or none.
struct LocateCase {
    const char* name;
    QStringList present;  // relative to the program root; "PATH/x" is a folder on PATH
    const char* winner;
    const char* windows_winner;  // nullptr: nothing is found
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LocateCase; a failing row is then shown by its name.
void PrintTo(const LocateCase& c, std::ostream* os) {
    *os << c.name;
}

class LocateTest : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocateTest, FirstExistingCandidateWins) {
    TempApp app;
    for (const QString& rel : GetParam().present) {
        write_exe(app, rel);
    }
    // PATH is exactly the folder "PATH" under the app's root, whether or not the row put a program
    // there, so nothing from the machine can win.
    ScopedEnv path("PATH", QDir::toNativeSeparators(app.path("PATH")).toUtf8());
#ifdef Q_OS_WIN
    const char* winner = GetParam().windows_winner;
    if (winner == nullptr) {
        EXPECT_THROW(find_ffmpeg(), FfmpegError);
        return;
    }
#else
    const char* winner = GetParam().winner;
#endif
    EXPECT_EQ(find_ffmpeg(), QDir::toNativeSeparators(app.path(QString::fromUtf8(winner))));
}

// In root_linux_name, for example, the plain "ffmpeg" in the root wins over PATH, but on Windows
// it does not count and the search goes on to PATH/ffmpeg.exe.
INSTANTIATE_TEST_SUITE_P(
    SearchOrder, LocateTest,
    ::testing::Values(
        LocateCase{"contents_exe_first",
                   {"torvix/ffmpeg.exe", "torvix/ffmpeg", "ffmpeg.exe", "PATH/ffmpeg"},
                   "torvix/ffmpeg.exe",
                   "torvix/ffmpeg.exe"},
        LocateCase{
            "contents_linux_name", {"torvix/ffmpeg", "ffmpeg.exe"}, "torvix/ffmpeg", "ffmpeg.exe"},
        LocateCase{
            "old_layout_root", {"ffmpeg.exe", "ffmpeg", "PATH/ffmpeg"}, "ffmpeg.exe", "ffmpeg.exe"},
        LocateCase{"root_linux_name", {"ffmpeg", "PATH/ffmpeg.exe"}, "ffmpeg", "PATH/ffmpeg.exe"},
        LocateCase{"path_exe_before_plain",
                   {"PATH/ffmpeg", "PATH/ffmpeg.exe"},
                   "PATH/ffmpeg.exe",
                   "PATH/ffmpeg.exe"},
        LocateCase{"path_plain", {"PATH/ffmpeg"}, "PATH/ffmpeg", nullptr}));

TEST(FindFfmpeg, AFolderNamedLikeTheProgramIsSkipped) {
    TempApp app;
    // The folder takes the first place searched, so a check for mere existence would return it
    // instead of the real file in the root.
    QDir(app.root()).mkpath("torvix/ffmpeg.exe");
#ifdef Q_OS_WIN
    write_exe(app, "ffmpeg.exe");
#else
    write_exe(app, "ffmpeg");
#endif
    ScopedEnv path("PATH", "");
#ifdef Q_OS_WIN
    EXPECT_EQ(find_ffmpeg(), QDir::toNativeSeparators(app.path("ffmpeg.exe")));
#else
    EXPECT_EQ(find_ffmpeg(), app.path("ffmpeg"));
#endif
}

}  // namespace
}  // namespace torvix
