// The outputs' temporary names, and the removal of the ones an earlier run left behind, on real
// files in a temporary folder.
#include "core/partial_output.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace torvix {
namespace {

TEST(PartialOutput, TheTemporaryNameSitsBesideTheFinalOneAndKeepsItsExtensionLast) {
    // The temporary name is a dot, the full stem, the marker and then the extension. The dot is
    // added even if the name has one, so ".hidden_1.mov" starts with two. With no extension the
    // marker comes last.
    const std::pair<const char*, const char*> cases[] = {
        {"/out/clip_1.mp4", "/out/.clip_1.torvix-part.mp4"},
        {"/src/视频 [1] 'a'~2.mkv", "/src/.视频 [1] 'a'~2.torvix-part.mkv"},
        {"/out/a.b_1.webm", "/out/.a.b_1.torvix-part.webm"},
        {"/out/.hidden_1.mov", "/out/..hidden_1.torvix-part.mov"},
        {"/out/noext", "/out/.noext.torvix-part"}};
    for (const auto& [final_path, partial] : cases) {
        const QString made = partial_output_path(QString::fromUtf8(final_path));
        EXPECT_EQ(made, QString::fromUtf8(partial)) << final_path;
        // Ties the two functions together: a name that one makes but the other fails to recognise
        // would be left behind by the cleanup.
        EXPECT_TRUE(is_partial_output_name(QFileInfo(made).fileName())) << partial;
    }
    // Names a user may well have: none of them has the temporary shape.
    for (const char* name :
         {"clip_1.mp4", ".clip_1.mp4", "clip_1.torvix-part.mp4", ".clip_1.torvix-part.mp4.bak",
          ".torvix-part.mp4", ".clip_1.torvix-partial.mp4", ".clip_1.torvix-part.mp4.pass",
          ".clip_1.torvix-part.mp4.pass-0.log.bak", "clip_1.torvix-part.mp4.pass-0.log"}) {
        // The misses cover each part of the shape: no leading dot, no stem before the marker, a
        // longer marker, and an ending after the extension that is not a known statistics suffix.
        EXPECT_FALSE(is_partial_output_name(QString::fromUtf8(name))) << name;
    }
}

// A final name near the system's limit (255 bytes) still has a temporary name, with room for the
// statistics of a two-pass encode: the files are made for real here. Two long names alike up to
// where they are cut get temporary names of their own, and every one is known as temporary.
TEST(PartialOutput, ALongFinalNameGetsATemporaryNameThatFitsWithItsStatistics) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    const QString a240 = QString(240, u'a');
    const QStringList finals = {
        a240 + QStringLiteral("_1.mp4"),                         // 246 bytes
        a240 + QStringLiteral("_2.mp4"),                         // alike but for the number
        QString(247, u'b') + QStringLiteral(".mkv"),             // 251 bytes
        QString(81, QChar(0x89C6)) + QStringLiteral("_1.webm"),  // 250 bytes in UTF-8
        QString(80, QChar(0x89C6)) + QStringLiteral("_1.mp4"),   // 246 bytes
        QStringLiteral("..") + QString(240, u'c') + QStringLiteral("_1.mov"),
    };
    QSet<QString> partials;
    for (const QString& name : finals) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_LE(name.toUtf8().size(), 255);
        const QString partial = partial_output_path(d.filePath(name));
        EXPECT_EQ(partial, partial_output_path(d.filePath(name))) << "the same every time";
        const QString partial_name = QFileInfo(partial).fileName();
        EXPECT_EQ(QFileInfo(partial).path(), dir.path());
        EXPECT_TRUE(partial_name.startsWith(u'.'));
        EXPECT_TRUE(partial_name.endsWith(QFileInfo(name).suffix().prepend(u'.')))
            << partial_name.toStdString();
        EXPECT_TRUE(is_partial_output_name(partial_name)) << partial_name.toStdString();
        partials.insert(partial);
        for (const char* stats :
             {"", ".pass-0.log.mbtree.temp", ".pass-0.log", ".pass.x265.cutree.temp"}) {
            QFile f(partial + QString::fromLatin1(stats));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly))
                << stats << ": " << f.errorString().toStdString();
        }
        EXPECT_EQ(remove_pass_logs(partial), 3);
        EXPECT_TRUE(QFile::remove(partial));
    }
    EXPECT_EQ(partials.size(), finals.size()) << "each has its own";
}

TEST(PartialOutput, LeftoversGoFromTheFolderAndNothingElseDoes) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    // Creates the parent folder first, which the entry under "sub/" needs. The content is compared
    // later to show that surviving files were left untouched.
    const auto write = [&d](const QString& name) {
        d.mkpath(QFileInfo(d.filePath(name)).path());
        QFile f(d.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bytes");
    };
    // With the statistics of two-pass encodes killed in either pass (x264 or VP9, and x265).
    const QStringList leftovers = {".a_1.torvix-part.mp4",
                                   ".视频_2.torvix-part.mkv",
                                   ".a_1.torvix-part.mp4.pass-0.log",
                                   ".a_1.torvix-part.mp4.pass-0.log.mbtree",
                                   ".b [1]_1.torvix-part.mp4.pass-0.log.temp",
                                   ".c_1.torvix-part.mkv.pass.x265",
                                   ".c_1.torvix-part.mkv.pass.x265.cutree.temp"};
    // The last two have the temporary shape and must still survive: one because the removal does
    // not go into subfolders, the other because the callback below asks to keep it.
    const QStringList others = {"a_1.mp4", ".a_1.mp4", "a.torvix-part.mp4",
                                "sub/.b_1.torvix-part.mp4", ".kept_1.torvix-part.mp4"};
    for (const QString& name : leftovers + others) {
        write(name);
    }
    // The callback receives a full path, so this has to be built from the same folder that is
    // passed to the removal.
    const QString kept = d.filePath(".kept_1.torvix-part.mp4");
    const int removed =
        remove_leftover_partials(dir.path(), [&kept](const QString& path) { return path == kept; });
    // Statistics files count as well: two partial outputs and five files belonging to passes make
    // seven.
    EXPECT_EQ(removed, leftovers.size());
    for (const QString& name : leftovers) {
        EXPECT_FALSE(QFileInfo::exists(d.filePath(name))) << name.toStdString();
    }
    for (const QString& name : others) {
        EXPECT_EQ(test::read_file(d.filePath(name)), "bytes") << name.toStdString();
    }
    // A folder that does not exist is not an error; there is just nothing to remove.
    EXPECT_EQ(remove_leftover_partials(d.filePath("no such folder")), 0);
}

TEST(PartialOutput, APartialsPassStatisticsGoWithItAndNoOneElses) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    // The brackets matter: in a wildcard pattern "[1]" would stand for the single character 1, so
    // the partial's name has to be matched literally.
    const QStringList own = {".v [1]_1.torvix-part.mp4.pass-0.log",
                             ".v [1]_1.torvix-part.mp4.pass-0.log.mbtree",
                             ".v [1]_1.torvix-part.mp4.pass.x265"};
    // Close neighbours that must stay: the statistics of output number 2, the partial file itself,
    // and a name without the leading dot.
    const QStringList others = {".v [1]_2.torvix-part.mp4.pass-0.log", ".v [1]_1.torvix-part.mp4",
                                "v [1]_1.torvix-part.mp4.pass-0.log"};
    for (const QString& name : own + others) {
        QFile f(d.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Takes the path of the partial, not of the final file. That file need not be removed first;
    // it is still there afterwards.
    EXPECT_EQ(remove_pass_logs(d.filePath(".v [1]_1.torvix-part.mp4")), own.size());
    for (const QString& name : own) {
        EXPECT_FALSE(QFileInfo::exists(d.filePath(name))) << name.toStdString();
    }
    for (const QString& name : others) {
        EXPECT_TRUE(QFileInfo::exists(d.filePath(name))) << name.toStdString();
    }
}

}  // namespace
}  // namespace torvix
