/*
 * Checks chapters as a source of openings and endings. parse_ffmetadata_chapters reads ffmpeg's
 * metadata text, read_chapters gets the chapters from a real file, and chapter_kind judges a title
 * by its words. The three are tested apart, so a failure points at the parsing, the naming rules
 * or the ffmpeg call.
 */
#include "detect/chapters.h"
#include "detect_fixture.h"
#include "ffmpeg/media_fixture.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

TEST(Chapters, ParsesFfmetadataWithAnyTimeBaseAndEscapes) {
    const QString text = QStringLiteral(
        ";FFMETADATA1\n"
        "title=The file's own title\n"
        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=89500\ntitle=OP\n"
        "[CHAPTER]\nTIMEBASE=1/90000\nSTART=8055000\nEND=108000000\ntitle=A\\=B\\;C\n"
        "[STREAM]\ntitle=not a chapter\n");
    // Times are multiplied by the chapter's own time base: 8055000 / 90000 = 89.5 s. Titles
    // outside a [CHAPTER] section, before or after, must not leak into a chapter.
    const std::vector<Chapter> chapters = parse_ffmetadata_chapters(text);
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0], (Chapter{0.0, 89.5, QStringLiteral("OP")}));
    EXPECT_NEAR(chapters[1].start, 89.5, 1e-9);
    EXPECT_NEAR(chapters[1].end, 1200.0, 1e-9);
    EXPECT_EQ(chapters[1].title, QStringLiteral("A=B;C"));
    EXPECT_TRUE(parse_ffmetadata_chapters(QStringLiteral(";FFMETADATA1\n")).empty());
}

TEST(Chapters, TitlesNamingAnOpeningOrAnEnding) {
    struct Case {
        const char* title;
        ChapterKind kind;
    };
    // Case does not matter and a number may follow, but a short mark must not match inside a word:
    // "Operation" and "Edward" stay Other. "Credits" alone means an ending, so "Opening Credits"
    // needs the opening to win.
    for (const Case& c : {
             Case{"OP", ChapterKind::Opening},
             Case{"op1", ChapterKind::Opening},
             Case{"Opening", ChapterKind::Opening},
             Case{"Opening Credits", ChapterKind::Opening},
             Case{"Intro", ChapterKind::Opening},
             Case{"片头", ChapterKind::Opening},
             Case{"片頭曲", ChapterKind::Opening},
             Case{"ED", ChapterKind::Ending},
             Case{"ED2", ChapterKind::Ending},
             Case{"Ending", ChapterKind::Ending},
             Case{"End Credits", ChapterKind::Ending},
             Case{"Credits", ChapterKind::Ending},
             Case{"Outro", ChapterKind::Ending},
             Case{"片尾", ChapterKind::Ending},
             Case{"Operation", ChapterKind::Other},
             Case{"Edward", ChapterKind::Other},
             Case{"Episode", ChapterKind::Other},
             Case{"Part A", ChapterKind::Other},
             Case{"Chapter 1", ChapterKind::Other},
             Case{"", ChapterKind::Other},
         }) {
        EXPECT_EQ(chapter_kind(QString::fromUtf8(c.title)), c.kind) << c.title;
    }
}

TEST(Chapters, ReadsAFilesChaptersWithFfmpeg) {
    std::atomic<bool> cancel{false};
    const auto chapters =
        read_chapters(test::real_ffmpeg(), test::detect_clips().chaptered, cancel);
    // The count must hold before the chapters are indexed.
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[0], (Chapter{0.0, 15.0, QStringLiteral("Opening")}));
    EXPECT_EQ(chapters[1].title, QStringLiteral("Part A"));
    EXPECT_EQ(chapters[2], (Chapter{30.0, 40.0, QStringLiteral("Credits")}));
    // A file without chapters gives an empty list.
    EXPECT_TRUE(read_chapters(test::real_ffmpeg(), test::detect_clips().plain, cancel).empty());
}

}  // namespace
}  // namespace torvix
