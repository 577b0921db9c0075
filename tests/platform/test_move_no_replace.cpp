// The move that never replaces a file, through the system call and through each of the Linux
// fallbacks for file systems that refuse it, on real files in a temporary folder.
#include "platform/move_no_replace.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace torvix::platform {
namespace {

using Mover = MoveResult (*)(const QString&, const QString&);

// Puts each way of moving a file through the same three checks by passing the functions as test
// parameters with one shared signature. A test sets up files in its own temporary folder, calls
// the mover, and then looks at the names and contents on disk as well as the reported outcome. Any
// mover added to the lists at the end has to keep the same contract.
struct MoverCase {
    const char* name;
    Mover move;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MoverCase; otherwise a failure prints the struct's raw bytes.
void PrintTo(const MoverCase& c, std::ostream* os) {
    *os << c.name;
}

class MoveNoReplaceTest : public ::testing::TestWithParam<MoverCase> {
protected:
    QString path(const char* name) const { return QDir(dir_.path()).filePath(name); }
    // Returns the full path. The file is flushed and closed when f goes out of scope, so the mover
    // meets a complete file that nobody holds open.
    QString write(const char* name, const QByteArray& bytes) const {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QTemporaryDir dir_;
};

TEST_P(MoveNoReplaceTest, MovesToAFreeName) {
    const QString from = write(".out.part.mp4", "the encoded file");
    const MoveResult r = GetParam().move(from, path("out_1.mp4"));
    EXPECT_EQ(r.outcome, MoveOutcome::Moved) << r.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(test::read_file(path("out_1.mp4")), "the encoded file");
    // Hidden is needed because the source name starts with a dot: left behind, it would otherwise
    // not be counted.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no second name or placeholder is left";
}

TEST_P(MoveNoReplaceTest, NeverReplacesAnExistingName) {
    const QString from = write(".out.part.mp4", "the encoded file");
    const QString user = write("out_1.mp4", "the user's own file");
    // The link's target never exists, so a check that follows links would take the name for free.
    ASSERT_TRUE(QFile::link(path("nowhere"), path("dangling.mp4")));
    // A link on Windows is a shortcut, a file of its own under that name.
    const QByteArray shortcut = test::read_file(path("dangling.mp4"));
    // Both rounds use the same source, which works only because a refused move leaves it in place.
    for (const QString& taken : {user, path("dangling.mp4")}) {
        const MoveResult r = GetParam().move(from, taken);
        EXPECT_EQ(r.outcome, MoveOutcome::TargetTaken) << taken.toStdString();
    }
    EXPECT_EQ(test::read_file(user), "the user's own file");
#ifdef Q_OS_WIN
    EXPECT_FALSE(shortcut.isEmpty());
    EXPECT_EQ(test::read_file(path("dangling.mp4")), shortcut);
#else
    EXPECT_TRUE(QFileInfo(path("dangling.mp4")).isSymLink());
#endif
    EXPECT_EQ(test::read_file(from), "the encoded file");
}

TEST_P(MoveNoReplaceTest, AMissingSourceFailsWithTheReasonAndLeavesNothing) {
    const MoveResult r = GetParam().move(path("gone.mp4"), path("out_1.mp4"));
    EXPECT_EQ(r.outcome, MoveOutcome::Failed);
    EXPECT_FALSE(r.error.isEmpty());
    // A mover that claims the target name before it touches the source has to give that name up
    // again on failure.
    EXPECT_FALSE(QFileInfo::exists(path("out_1.mp4")));
}

#ifdef Q_OS_WIN
INSTANTIATE_TEST_SUITE_P(Movers, MoveNoReplaceTest,
                         ::testing::Values(MoverCase{"system_call", &move_no_replace}),
                         [](const auto& info) { return std::string(info.param.name); });
#else
// The fallbacks are called directly, so they run even where the file system accepts the system
// call.
INSTANTIATE_TEST_SUITE_P(Movers, MoveNoReplaceTest,
                         ::testing::Values(MoverCase{"system_call", &move_no_replace},
                                           MoverCase{"hard_link", &move_by_link},
                                           MoverCase{"placeholder", &move_over_placeholder}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace torvix::platform
