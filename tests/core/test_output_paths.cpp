/*
 * Pins down how two paths are compared and how an output's folder and number follow from the
 * source path, its relative folder and the options. Comparison works on a normalised form of the
 * path, and the same form is the key in UsedPaths, where a planning pass remembers the names it
 * has given out. The Windows rule has functions of its own and is tested on every system, while
 * the general functions follow the running platform. The planner tests use real temporary folders,
 * because a name present on disk counts as taken.
 */
#include "core/normal_path.h"
#include "core/output_paths.h"
#include "core/settings_store.h"
#include "support/options_doc.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace torvix;
using torvix::test::ScopedEnv;

TEST(PathCompare, WindowsRuleIsCaseInsensitiveWithOneSeparator) {
    // The working folder is passed in, so relative paths resolve the same way on every machine,
    // even one without drive letters.
    const QString cwd = QStringLiteral("C:\\Work");
    // Every result is lower case, uses backslashes and has no trailing separator except at a
    // drive's root. A relative name starts from the working folder, so "..\Other\clip.mov" climbs
    // out of C:\Work, while a leading backslash takes only its drive. Climbing above a root stays
    // there: "E:\..\.." is still "e:\". The double backslash that opens a network path is kept.
    const std::pair<const char*, const char*> norms[] = {
        {"C:\\Users\\U\\Desktop", "c:\\users\\u\\desktop"},
        {"c:/users/u/desktop/", "c:\\users\\u\\desktop"},
        {"C:\\Users\\u\\..\\v\\.\\Desktop", "c:\\users\\v\\desktop"},
        {"clip.mov", "c:\\work\\clip.mov"},
        {"..\\Other\\clip.mov", "c:\\other\\clip.mov"},
        {"\\Videos\\x.mp4", "c:\\videos\\x.mp4"},
        {"E:\\", "e:\\"},
        {"E:\\..\\..", "e:\\"},
        {"\\\\NAS\\Share\\Trip\\a.mp4", "\\\\nas\\share\\trip\\a.mp4"},
        {"C:\\Users\\u\\Desktop\\ÄÖ视频", "c:\\users\\u\\desktop\\äö视频"}};
    for (const auto& [in, out] : norms) {
        EXPECT_EQ(normal_path_windows(QString::fromUtf8(in), cwd), QString::fromUtf8(out)) << in;
    }

    struct Inside {
        const char* child;
        const char* parent;
        bool expected;
    };
    const Inside cases[] = {{"C:\\Users\\u\\Desktop", "c:/users/U/desktop/", true},
                            {"C:\\Users\\u\\Desktop\\Trip\\Day1", "C:\\Users\\u\\Desktop", true},
                            {"C:\\Users\\u\\Desktop_输出", "C:\\Users\\u\\Desktop", false},
                            {"C:\\Users\\u\\DesktopX\\a", "C:\\Users\\u\\Desktop\\", false},
                            {"E:\\Videos", "C:\\Users\\u\\Desktop", false},
                            {"E:\\Videos\\Trip", "E:\\", true},
                            {"E:/videos/trip", "E:\\Videos\\\\", true},
                            {"C:\\Users", "C:\\Users\\u", false}};
    for (const Inside& c : cases) {
        EXPECT_EQ(
            is_same_or_inside_windows(QString::fromUtf8(c.child), QString::fromUtf8(c.parent), cwd),
            c.expected)
            << c.child << " in " << c.parent;
    }
}

// The running system's rule: exact on Linux, the Windows rule above on Windows.
#ifndef Q_OS_WIN
TEST(PathCompare, LinuxRuleIsExact) {
    EXPECT_TRUE(is_same_or_inside("/home/u/Desktop/Trip", "/home/u/Desktop/"));
    // The dots are resolved before comparing, which leaves the Desktop folder itself, and that
    // counts as inside.
    EXPECT_TRUE(is_same_or_inside("/home/u/Desktop/./Trip/..", "/home/u/Desktop"));
    EXPECT_FALSE(is_same_or_inside("/home/u/desktop/Trip", "/home/u/Desktop"));
    EXPECT_FALSE(is_same_or_inside("/home/u/Desktop_输出", "/home/u/Desktop"));
    // The root is the one parent that ends in a slash after normalising; adding another before
    // comparing would match nothing.
    EXPECT_TRUE(is_same_or_inside("/anything", "/"));
    EXPECT_NE(normal_path("/a/B.mp4"), normal_path("/a/b.mp4"));
}

#else
TEST(PathCompare, WindowsRuleIsTheSystemsRule) {
    // Runs the general functions, without a working folder, over the kinds of path the Windows
    // functions are tested with above.
    EXPECT_TRUE(is_same_or_inside("C:\\Users\\u\\Desktop\\Trip", "c:/users/U/desktop/"));
    EXPECT_TRUE(is_same_or_inside("C:/Users/u/Desktop/./Trip/..", "C:\\Users\\u\\Desktop"));
    EXPECT_FALSE(is_same_or_inside("C:\\Users\\u\\Desktop_输出", "C:\\Users\\u\\Desktop"));
    EXPECT_FALSE(is_same_or_inside("D:\\Users\\u\\Desktop", "C:\\Users\\u\\Desktop"));
    EXPECT_TRUE(is_same_or_inside("E:\\anything", "E:\\"));
    EXPECT_EQ(normal_path("C:/a/B.mp4"), normal_path("c:\\a\\b.mp4"));
}
#endif

// The rule in use is the platform's: Windows ignores case and takes either slash, Linux
// compares names exactly. Every comparison of paths and of file names goes by it.
TEST(PathCompare, ThePlatformsCaseRuleIsTheOneInUse) {
#ifdef Q_OS_WIN
    EXPECT_TRUE(FILE_NAMES_IGNORE_CASE);
    EXPECT_EQ(normal_path("C:/Videos/Trip.MP4"), "c:\\videos\\trip.mp4");
#else
    EXPECT_FALSE(FILE_NAMES_IGNORE_CASE);
    EXPECT_EQ(normal_path("/v/./x/../Trip.MP4"), "/v/Trip.MP4");
#endif
    // Comparing with the constant instead of a fixed value lets the same line hold on both
    // systems.
    EXPECT_EQ(normal_path("/v/Trip.mp4") == normal_path("/V/trip.MP4"), FILE_NAMES_IGNORE_CASE);
    EXPECT_EQ(is_same_or_inside("/v/Trip/Day1", "/V/trip"), FILE_NAMES_IGNORE_CASE);
    EXPECT_EQ(file_name_key("Trip.MP4") == file_name_key("trip.mp4"), FILE_NAMES_IGNORE_CASE);
    // The name clip~1.mp4 is an output of Clip.mov only if case is ignored, so one name is found
    // under the Windows rule and none under the exact one.
    EXPECT_EQ(own_outputs_among({"Clip.mov", "clip~1.mp4"}).size(), FILE_NAMES_IGNORE_CASE ? 1 : 0);
    // An empty path stays empty and is not resolved against the working folder, as a relative name
    // would be. Otherwise "no path" would compare equal to that folder.
    EXPECT_EQ(normal_path(QString()), QString()) << "no path has no key";
    EXPECT_EQ(normal_path_windows(QString(), "C:\\Work"), QString());
}

TEST(OutputStem, DropsOnlyTheLastExtension) {
    // Leading dots belong to the name, so ".clip" and "..clip" have no extension to drop. A number
    // already in the name stays as well: x_1.mp4 gives x_1.
    const std::pair<const char*, const char*> cases[] = {{"/v/clip.mov", "clip"},
                                                         {"/v/a.b.mp4", "a.b"},
                                                         {"/v/.clip", ".clip"},
                                                         {"/v/..clip", "..clip"},
                                                         {"/v/noext", "noext"},
                                                         {"/v/x_1.mp4", "x_1"},
                                                         {"/v/视频 [1] 'a'.MP4", "视频 [1] 'a'"}};
    for (const auto& [path, stem] : cases) {
        EXPECT_EQ(output_stem(QString::fromUtf8(path)), QString::fromUtf8(stem)) << path;
    }
}

// A desktop and a second "drive" in temporary folders, standing in for C:\Users\u\Desktop and E:.
class OutputPlanner : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(D()));
        ASSERT_TRUE(QDir().mkpath(E("Videos/Trip/Day1")));
    }
    // Without an argument this is the desktop folder itself, which several tests use as the
    // default destination.
    QString D(const QString& rel = {}) const {
        const QString desk = QDir(home_.path()).filePath("Desktop");
        return rel.isEmpty() ? desk : QDir(desk).filePath(rel);
    }
    QString E(const QString& rel) const { return QDir(drive_.path()).filePath(rel); }
    // Creates missing parent folders first. The file stays empty, since the planner tests need
    // only its name to be taken.
    static void touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Merges the patch over the defaults, so a test names only the options it is about.
    static BatchOptions with(const Settings& patch) {
        return options_from(deep_merge(default_settings(), patch));
    }

    // Order matters from here down: the variables below take their values from these folders'
    // paths, so the folders must be declared first. Destruction runs in reverse, so the folders
    // also outlive the objects that point at them.
    QTemporaryDir home_;
    QTemporaryDir drive_;
    QTemporaryDir xdg_;
    ScopedEnv home_env_{"HOME", home_.path().toLocal8Bit()};
    ScopedEnv xdg_env_{"XDG_CONFIG_HOME", xdg_.path().toLocal8Bit()};
    test::HomeDesktop home_desktop_{home_.path()};
};

TEST_F(OutputPlanner, SingleFileGoesToTheDesktopNumberedFromOne) {
    const BatchOptions s;
    // Computing a path writes nothing. The number moves on only because the test then creates the
    // file.
    EXPECT_EQ(compute_output_path(E("Videos/clip.mov"), "", s), D("clip_1.mp4"));
    touch(D("clip_1.mp4"));
    EXPECT_EQ(compute_output_path(E("Videos/clip.mov"), "", s), D("clip_2.mp4"));
    // A dangling link holds its name too.
    ASSERT_TRUE(QFile::link(D("missing-target"), D("clip_2.mp4")));
    // The link's target does not exist, and QFileInfo::exists follows links and would call the
    // name free. The planner has to notice the link itself to arrive at 3.
    EXPECT_EQ(compute_output_path(E("Videos/clip.mov"), "", s), D("clip_3.mp4"));
}

TEST_F(OutputPlanner, NextToTheSourceUsesTheTilde) {
    const BatchOptions s = with({{"output_to_source", true}, {"format", "MKV"}});
    // The format is given as "MKV" but the extension comes out in lower case. The relative folder
    // adds nothing here, because the output stays in the source's own folder.
    EXPECT_EQ(compute_output_path(E("Videos/clip.mov"), "Videos", s), E("Videos/clip~1.mkv"));
}

TEST_F(OutputPlanner, NeverWritesIntoTheSourceFolderUnasked) {
    const BatchOptions s;
    // A file on the desktop itself.
    EXPECT_EQ(compute_output_path(D("a.mp4"), "", s), D("Desktop_输出/a_1.mp4"));
    // A folder on the desktop, mirrored: the top folder takes the suffix.
    ASSERT_TRUE(QDir().mkpath(D("Trip/Day1")));
    // Only the top folder is renamed. That is enough to leave the source's tree, and Day1 keeps
    // its name below it.
    EXPECT_EQ(compute_output_path(D("Trip/Day1/x.mp4"), "Trip/Day1", s),
              D("Trip_输出/Day1/x_1.mp4"));
    // Without mirroring the desktop is still the source's own folder for a file directly on it.
    EXPECT_EQ(
        compute_output_path(D("Trip/Day1/x.mp4"), "Trip/Day1", with({{"keep_structure", false}})),
        D("x_1.mp4"));
    // A top folder that already carries the suffix does not get it twice; when the mirrored
    // folder would still be the source's own, the outputs go to the top folder alone.
    EXPECT_EQ(avoid_source_overlap(D(), D("Trip_输出/sub"), D("Trip_输出/sub/v.mp4")),
              D("Trip_输出"));
}

TEST_F(OutputPlanner, MirrorsTheAddedFolderElsewhere) {
    // The same relative folder as on the desktop, but the source lies on the other drive. The
    // mirrored folder is not the source's own, so no suffix is added.
    EXPECT_EQ(compute_output_path(E("Videos/Trip/Day1/x.mp4"), "Trip/Day1", BatchOptions{}),
              D("Trip/Day1/x_1.mp4"));
    // With mirroring off the relative folder adds nothing to the path, here even when written with
    // slashes at both ends.
    EXPECT_EQ(compute_output_path(E("Videos/Trip/Day1/x.mp4"), "/Trip/Day1/",
                                  with({{"keep_structure", false}})),
              D("x_1.mp4"));
}

TEST_F(OutputPlanner, CustomOutputFolder) {
    const QString out = E("Out");
    // The path is only used together with "enabled"; both are set here. The chosen folder then
    // takes the desktop's place, and an added folder is still mirrored below it.
    const BatchOptions s = with({{"output_dir", {{"enabled", true}, {"path", out.toStdString()}}}});
    EXPECT_EQ(compute_output_path(E("Videos/clip.mov"), "", s), E("Out/clip_1.mp4"));
    EXPECT_EQ(compute_output_path(E("Videos/Trip/x.mp4"), "Trip", s), E("Out/Trip/x_1.mp4"));
}

TEST_F(OutputPlanner, OnePassNeverHandsOutTheSameNameTwice) {
    const BatchOptions s = with({{"keep_structure", false}});
    // Nothing is created on disk in this test, so this set is all that keeps the names apart
    // within the pass.
    UsedPaths used;
    EXPECT_EQ(compute_output_path(E("A/x.mp4"), "A", s, &used), D("x_1.mp4"));
    // Another source with the same stem: x_1 is in the set already, so the number moves on to 2.
    EXPECT_EQ(compute_output_path(E("B/x.mp4"), "B", s, &used), D("x_2.mp4"));
    // The source's own "_1" is part of its stem and not read as a number, so the result is x_1_1
    // and clashes with neither name before it.
    EXPECT_EQ(compute_output_path(E("B/x_1.mp4"), "B", s, &used), D("x_1_1.mp4"));
    // Each of the three calls added the path it returned.
    EXPECT_EQ(used.size(), 3);
    // A fresh pass starts over (nothing was written to disk).
    EXPECT_EQ(compute_output_path(E("A/x.mp4"), "A", s), D("x_1.mp4"));
}

TEST_F(OutputPlanner, SourceAtTheRootOfTheFileSystem) {
    // The source's folder has no name: the detour folder is named after 输出, with the suffix.
#ifdef Q_OS_WIN
    EXPECT_EQ(avoid_source_overlap("E:/", "E:/", "E:/clip.mp4"), "E:/输出_输出");
#else
    EXPECT_EQ(avoid_source_overlap("/", "/", "/clip.mp4"), "/输出_输出");
#endif
}

TEST_F(OutputPlanner, ANameTakenSinceThePlanGivesTheNextFreeNumberOfTheSameRule) {
    const BatchOptions s;
    touch(D("clip_1.mp4"));  // the planned name, taken meanwhile
    // The first name is both on disk and reserved, the second only reserved. Either is enough to
    // rule a name out, so the next free number is 3.
    UsedPaths reserved{normal_path(D("clip_1.mp4")), normal_path(D("clip_2.mp4"))};
    EXPECT_EQ(renumbered_output_path(D("clip_1.mp4"), E("Videos/clip.mov"), s, &reserved),
              D("clip_3.mp4"));
    EXPECT_TRUE(reserved.contains(normal_path(D("clip_3.mp4")))) << "not handed out twice";
    // Beside the source the tilde rule holds, in the planned folder.
    const BatchOptions beside = with({{"output_to_source", true}, {"format", "mkv"}});
    touch(E("Videos/clip~1.mkv"));
    // Without a set of reserved names only the disk counts: number 1 exists there, so 2 is free.
    EXPECT_EQ(renumbered_output_path(E("Videos/clip~1.mkv"), E("Videos/clip.mov"), beside, nullptr),
              E("Videos/clip~2.mkv"));
}
