// Lists of files and their split into shards: every file in exactly one part, the split stable
// as the library grows, and the list file's format.
#include "watch/file_list.h"

#include "core/normal_path.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace torvix {
namespace {

// Builds made-up paths numbered from `from` up to but not including `to`. The number is in the
// file name, so ranges that do not overlap share no path, while the folder repeats every 37 files:
// i = 40 gives "/nas/课程/第3课/lecture 40.mp4".
QStringList library(int from, int to) {
    QStringList paths;
    for (int i = from; i < to; ++i) {
        paths.append(QStringLiteral("/nas/课程/第%1课/lecture %2.mp4").arg(i % 37).arg(i));
    }
    return paths;
}

struct ShardTextCase {
    const char* text;
    std::optional<Shard> expected;
};
// GoogleTest finds this by its name and argument type and prints the text of a failing case with
// it.
void PrintTo(const ShardTextCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ShardTextTest : public ::testing::TestWithParam<ShardTextCase> {};

TEST_P(ShardTextTest, ReadsKOfN) {
    const std::optional<Shard> got = parse_shard(QString::fromUtf8(GetParam().text));
    // Ends the test on a mismatch, because the comparisons below read the values of both
    // optionals.
    ASSERT_EQ(got.has_value(), GetParam().expected.has_value());
    if (got) {
        EXPECT_EQ(got->index, GetParam().expected->index);
        EXPECT_EQ(got->count, GetParam().expected->count);
    }
}

// The index counts from 0, so "3/4" is the last of four parts and "4/4" is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShardTextTest,
    ::testing::Values(ShardTextCase{"0/4", Shard{0, 4}}, ShardTextCase{"3/4", Shard{3, 4}},
                      ShardTextCase{" 2 / 7 ", Shard{2, 7}}, ShardTextCase{"0/1", Shard{0, 1}},
                      ShardTextCase{"4/4", std::nullopt}, ShardTextCase{"0/0", std::nullopt},
                      ShardTextCase{"-1/4", std::nullopt}, ShardTextCase{"1", std::nullopt},
                      ShardTextCase{"1/4/5", std::nullopt}, ShardTextCase{"a/4", std::nullopt},
                      ShardTextCase{"", std::nullopt}));

TEST(ShardSplitTest, EveryFileIsInExactlyOneShardAndTheShardsAreNearEven) {
    const QStringList all = library(0, 2000);
    for (int n = 1; n <= 7; ++n) {
        QSet<QString> seen;
        qsizetype total = 0;
        for (int k = 0; k < n; ++k) {
            const QStringList part = take_shard(all, Shard{k, n});
            // A hash is near even, not exact: well within a fifth of the fair share here.
            EXPECT_GT(part.size(), all.size() / n * 4 / 5) << k << "/" << n;
            // The bounds are whole-number arithmetic from the left: for n = 7 the share is 2000 /
            // 7 = 285, so a part must hold 229 to 341 files.
            EXPECT_LT(part.size(), all.size() / n * 6 / 5) << k << "/" << n;
            total += part.size();
            for (const QString& p : part) {
                EXPECT_FALSE(seen.contains(p)) << p.toStdString() << " in two shards of " << n;
                seen.insert(p);
            }
        }
        EXPECT_EQ(total, all.size()) << n;
        // The sum above could still come out right with one file lost and another taken twice; the
        // count of distinct paths could not.
        EXPECT_EQ(seen.size(), all.size()) << n;
    }
}

TEST(ShardSplitTest, AddingFilesNeverMovesAFileToAnotherShard) {
    const QStringList before = library(0, 1000);
    QStringList after = library(1000, 1300);
    after += before;  // new files first: the order of the list does not matter either
    for (int k = 0; k < 4; ++k) {
        const QStringList old_part = take_shard(before, Shard{k, 4});
        const QStringList new_part = take_shard(after, Shard{k, 4});
        const QSet<QString> now(new_part.begin(), new_part.end());
        for (const QString& p : old_part) {
            EXPECT_TRUE(now.contains(p)) << p.toStdString() << " left shard " << k;
        }
        // Strictly greater: each of the four shards must gain at least one of the 300 new files.
        EXPECT_GT(new_part.size(), old_part.size()) << "the new files are shared out too";
    }
}

// Going from 4 parts to 5, a file may stay where it is or go to the new part, whose index is 4. A
// plain hash modulo the count would break this: a hash of 5 gives part 1 of 4 but part 0 of 5.
TEST(ShardSplitTest, OneMorePartTakesFilesOnlyForItself) {
    const QStringList all = library(0, 1000);
    int moved = 0;
    for (const QString& p : all) {
        const int was = shard_of(p, 4);
        const int is = shard_of(p, 5);
        if (was != is) {
            EXPECT_EQ(is, 4) << p.toStdString() << " moved between old shards";
            ++moved;
        }
    }
    // An even split moves 1000 / 5 = 200 files, and the two bounds leave 100 on either side of
    // that.
    EXPECT_GT(moved, 100);
    EXPECT_LT(moved, 300) << "about a fifth moves to the new part, not most files";
}

TEST(ShardSplitTest, AShardKeepsTheRunsOrderAndEveryFolderGivenAndOneFileByAnySpelling) {
    QTemporaryDir tmp;
    const QString folder = QDir(tmp.path()).filePath(QStringLiteral("season 1"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList files = library(0, 60);
    QStringList given = files;
    // The folder is made on disk, while the library's paths are only texts. It goes in between
    // files, so the comparison below also checks that it keeps its place.
    given.insert(30, folder);
    for (int k = 0; k < 3; ++k) {
        const QStringList part = take_shard(given, Shard{k, 3});
        EXPECT_TRUE(part.contains(folder)) << "a folder's files are split as they are found";
        QStringList expected;
        for (const QString& p : given) {
            if (p == folder || shard_of(p, 3) == k) {
                expected.append(p);
            }
        }
        EXPECT_EQ(part, expected) << "the files of shard " << k << " in the order given";
        // in_shard answers for one path what take_shard answers for a list, and the two must
        // agree.
        for (const QString& p : files) {
            EXPECT_EQ(in_shard(p, Shard{k, 3}), part.contains(p)) << p.toStdString();
        }
    }
    EXPECT_EQ(shard_of(QStringLiteral("/v/./clip2.mp4"), 9),
              shard_of(QStringLiteral("/v/clip2.mp4"), 9))
        << "the same file by any spelling is in the same shard";
    // The shard is worked out from the clean spelling, so the path is found only if take_shard
    // cleans it before hashing. It still comes back spelled as it was given.
    EXPECT_EQ(
        take_shard({QStringLiteral("/w/../v/clip10.mp4")}, Shard{shard_of("/v/clip10.mp4", 5), 5}),
        QStringList{QStringLiteral("/w/../v/clip10.mp4")});
}

TEST(FileListTest, ReadsOnePathALineAndSkipsBlanksAndComments) {
    const QString text = QString::fromUtf8(
        "\xEF\xBB\xBF/abs/一.mp4\r\n"
        "\n"
        "   \t\n"
        "# a comment\n"
        "   # an indented comment\n"
        "rel/two.mkv\n"
        "./#hash.mov\n"
        "ends in a space .mp4 \r\n"
        "/abs/../abs/three.mp4");
    // The byte order mark and the carriage returns are dropped, but a space at the end of a name
    // stays. Writing "./" in front lets a name begin with '#' without being read as a comment. The
    // last line counts though no newline ends it.
    EXPECT_EQ(parse_file_list(text, QStringLiteral("/base")),
              (QStringList{"/abs/一.mp4", "/base/rel/two.mkv", "/base/#hash.mov",
                           "/base/ends in a space .mp4 ", "/abs/three.mp4"}));
}

TEST(FileListTest, AListFileIsReadAgainstTheCurrentFolderAndMustBeUtf8) {
    QTemporaryDir tmp;
    const QString good = QDir(tmp.path()).filePath(QStringLiteral("list.txt"));
    {
        // The scope closes the file, so that its bytes are written out before read_file_list opens
        // it.
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("视频/a.mp4\n/x/b.mp4\n");
    }
    QString error;
    const std::optional<QStringList> got = read_file_list(good, &error);
    ASSERT_TRUE(got) << error.toStdString();
    // The relative entry is resolved against the current folder, not against the temporary folder
    // that holds the list.
    EXPECT_EQ(*got, (QStringList{QDir::current().absoluteFilePath(QStringLiteral("视频/a.mp4")),
                                 QStringLiteral("/x/b.mp4")}));

    const QString latin1 = QDir(tmp.path()).filePath(QStringLiteral("latin1.txt"));
    {
        QFile f(latin1);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // In UTF-8 the byte E9 must be followed by two continuation bytes; here a dot follows, so
        // the text is not valid.
        f.write("caf\xE9.mp4\n");
    }
    EXPECT_FALSE(read_file_list(latin1, &error));
    EXPECT_FALSE(error.isEmpty());
    // Cleared so that the message checked next can only come from the missing file.
    error.clear();
    EXPECT_FALSE(read_file_list(QDir(tmp.path()).filePath(QStringLiteral("none.txt")), &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace torvix
