// The generated clips come from the build tree's cache as copies of this program's own: a test
// that changes or deletes one must leave the cache, and so every later program, untouched.
#include "ffmpeg/media_fixture.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace torvix {
namespace {

struct FileState {
    QByteArray sha;
    qint64 mtime = 0;
    bool operator==(const FileState&) const = default;
};

// Every file under a folder by its relative path: its content's hash and modification time.
QMap<QString, FileState> files_under(const QString& folder) {
    QMap<QString, FileState> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        out.insert(QDir(folder).relativeFilePath(path),
                   {QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256),
                    QFileInfo(path).lastModified().toMSecsSinceEpoch()});
    }
    return out;
}

QString cache_entry(const QString& set) {
    const QFileInfoList entries =
        QDir(QStringLiteral(TORVIX_BUILD_DIR "/test-clips"))
            .entryInfoList({set + "-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(entries.size(), 1) << "one cached version of the set " << set.toStdString();
    return entries.isEmpty() ? QString() : entries.first().filePath();
}

TEST(ClipCache, EachProgramGetsItsOwnCopyWithTheSameBytesAndTimes) {
    const test::Clips& c = test::clips();
    const QString entry = cache_entry("clips");
    ASSERT_FALSE(entry.isEmpty());
    EXPECT_FALSE(QFileInfo(c.dir).canonicalFilePath().startsWith(
        QFileInfo(QStringLiteral(TORVIX_BUILD_DIR "/test-clips")).canonicalFilePath()));

    const QMap<QString, FileState> cached = files_under(entry);
    EXPECT_EQ(files_under(c.dir), cached);
    for (const QString& clip : {c.clip, c.mpeg4_mkv, c.long_clip, c.odd_name, c.corrupt, c.odd_size,
                                c.tagged, c.subtitled, c.truncated}) {
        EXPECT_TRUE(cached.contains(QDir(c.dir).relativeFilePath(clip))) << clip.toStdString();
    }

    // What a test may do to its clips: cut one, write over another, delete a third.
    QFile cut(c.clip);
    ASSERT_TRUE(cut.resize(10));
    QFile over(c.tagged);
    ASSERT_TRUE(over.open(QIODevice::WriteOnly | QIODevice::Truncate));
    over.write("changed");
    over.close();
    ASSERT_TRUE(QFile::remove(c.odd_name));
    EXPECT_EQ(files_under(entry), cached);
}

TEST(ClipCache, TheSetsMadeOnFirstUseComeWithTheirTimes) {
    const QString phone = test::phone_clip();
    EXPECT_EQ(QFileInfo(phone).lastModified().toSecsSinceEpoch(), test::PHONE_MTIME);
    EXPECT_EQ(files_under(QFileInfo(phone).path()), files_under(cache_entry("phone")));
    const test::SizeClips& sizes = test::size_clips();
    EXPECT_EQ(files_under(QFileInfo(sizes.small).path()), files_under(cache_entry("sizes")));
}

}  // namespace
}  // namespace torvix
