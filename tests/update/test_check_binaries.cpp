/*
 * Builds throwaway distribution folders on disk and checks what check_binaries says about the
 * ffmpeg.exe inside them. Each table row gives one layout and file size, and the parameterized
 * test turns it into real folders and bytes, runs the check and compares the verdict and the
 * report lines. A separate test covers both layouts being present at once. Every test has its own
 * temporary directory, so no state passes between cases.
 */
#include "support/temp_app.h"
#include "table/failure_text.h"
#include "update/update_client.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace torvix {
namespace {

// The problems as the packaging check reports them.
QStringList problem_lines(const std::vector<BinaryProblem>& problems) {
    QStringList out;
    for (const BinaryProblem& p : problems) {
        out << binary_problem_text(p);
    }
    return out;
}

struct BinCase {
    const char* name;
    const char* file;  // relative path of ffmpeg.exe in the distribution, "" for none
    qsizetype size;
    bool ok;
    const char* problem;  // expected single problem when not ok
};

class CheckBinaries : public ::testing::TestWithParam<BinCase> {};

TEST_P(CheckBinaries, ReportsMissingAndPlaceholderExecutables) {
    const BinCase& c = GetParam();
    QTemporaryDir dist;
    ASSERT_TRUE(dist.isValid());
    QDir(dist.path()).mkpath(QStringLiteral("torvix"));
    // An empty name writes no file and leaves the contents folder empty, which is the "Missing"
    // case. Otherwise the file is closed at the end of this block, so its full size is on disk
    // before the check.
    if (*c.file) {
        const QString path = dist.filePath(QString::fromUtf8(c.file));
        // QFile does not create parent folders, so opening "_internal/ffmpeg.exe" would fail
        // without this.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(c.size, 'x'));
    }
    // An existing torvix folder takes precedence even when empty, so the older layout is seen only
    // once it is gone.
    if (QString::fromUtf8(c.file).startsWith(QLatin1String("_internal"))) {
        QDir(dist.filePath(QStringLiteral("torvix"))).removeRecursively();
    }

    const auto [ok, found] = check_binaries(dist.path());
    const QStringList problems = problem_lines(found);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    } else {
        // Comparing whole lists also fails on an extra or repeated problem.
        EXPECT_EQ(problems, QStringList{QString::fromUtf8(c.problem)});
    }
}

// The size limit is pinned from both sides: 1000000 bytes pass, 999999 are reported.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CheckBinaries,
    ::testing::Values(BinCase{"Real", "torvix/ffmpeg.exe", 1000000, true, ""},
                      BinCase{"Placeholder", "torvix/ffmpeg.exe", 1000, false,
                              "疑似占位空壳: ffmpeg.exe (1000 字节)"},
                      BinCase{"OneByteShort", "torvix/ffmpeg.exe", 999999, false,
                              "疑似占位空壳: ffmpeg.exe (999999 字节)"},
                      BinCase{"Missing", "", 0, false, "缺失: ffmpeg.exe"},
                      BinCase{"OnlyBesideTheContents", "ffmpeg.exe", 2000000, false,
                              "缺失: ffmpeg.exe"},
                      BinCase{"OlderLayout", "_internal/ffmpeg.exe", 1500000, true, ""},
                      BinCase{"OlderLayoutPlaceholder", "_internal/ffmpeg.exe", 10, false,
                              "疑似占位空壳: ffmpeg.exe (10 字节)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckBinaries, ContentsFolderWinsOverTheOlderLayout) {
    QTemporaryDir dist;
    ASSERT_TRUE(dist.isValid());
    QDir(dist.path()).mkpath(QStringLiteral("torvix"));
    QDir(dist.path()).mkpath(QStringLiteral("_internal"));
    QFile f(dist.filePath(QStringLiteral("_internal/ffmpeg.exe")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1000000, 'x'));
    // Unlike in the table test, f lives until the test ends, so buffered bytes must be flushed
    // here.
    f.close();
    const auto [ok, found] = check_binaries(dist.path(), QStringLiteral("torvix"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(problem_lines(found), QStringList{QStringLiteral("缺失: ffmpeg.exe")});
}

}  // namespace
}  // namespace torvix
