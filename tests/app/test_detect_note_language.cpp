// The detection's notes in the result list, offscreen, in both languages: in English no note
// keeps a Chinese word and its figures and names come through; in Chinese each note reads as
// it always has. Some notes come from real detection runs (a file that cannot be read, a file
// of unknown length), the rest are built kind by kind.
#include "app/segment_review_dialog.h"
#include "app/translations.h"
#include "detect/audio_print.h"
#include "detect/segment_detect.h"
#include "ffmpeg/media_fixture.h"
#include "table/detect_text.h"
#include "table/failure_text.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace torvix {
namespace {

bool has_chinese(const QString& s) {
    static const QRegularExpression re(
        QStringLiteral("[\\x{3000}-\\x{303f}\\x{3400}-\\x{4dbf}\\x{4e00}-\\x{9fff}\\x{ff00}-"
                       "\\x{ffef}]"));
    return re.match(s).hasMatch();
}

struct Case {
    const char* name;
    DetectNote note;
    bool found;
    FindingConfidence confidence;
    QString chinese;      // the label in Chinese
    QStringList figures;  // what must come through in English too
};

DetectNote note(DetectNoteKind kind, bool opening, bool not_found = false, int count = 0,
                int others = 0, double seconds = 0.0, const QString& name = {}) {
    DetectNote n = detect_note(kind, opening);
    n.not_found = not_found;
    n.count = count;
    n.others = others;
    n.seconds = seconds;
    n.name = name;
    return n;
}

std::vector<Case> cases() {
    static QTemporaryDir dir;
    const std::atomic<bool> cancel{false};
    // A file ffmpeg cannot open: the sound cannot be read, for ffmpeg's reason.
    DetectNote unreadable;
    EXPECT_FALSE(fingerprint_file(test::real_ffmpeg(), dir.filePath(QStringLiteral("missing.mp4")),
                                  {0.0, 5.0}, cancel, unreadable));
    EXPECT_EQ(unreadable.kind, DetectNoteKind::SoundUnreadable);
    unreadable.not_found = true;
    // A file whose length is unknown is not looked at.
    const SegmentFinding unknown =
        detect_single_file(test::real_ffmpeg(),
                           DetectInput{dir.filePath(QStringLiteral("a.mp4")), 0.0}, cancel, [] {});
    using K = DetectNoteKind;
    using C = FindingConfidence;
    return {
        {"matched",
         note(K::Matched, true, false, 3, 0, 0.4),
         true,
         C::High,
         QStringLiteral("可信度高 · 与 3 个文件的片头吻合（误差 ≤ 0.4 秒）"),
         {"3", "0.4"}},
        {"similar",
         note(K::Similar, false, false, 1, 4),
         true,
         C::Low,
         QStringLiteral("可信度低 · 与 4 个文件的片尾相似，但只有 1 个的边界相差不超过 1 秒"),
         {"4", "1"}},
        {"chapter with break",
         note(K::ChapterWithBreak, true, false, 0, 0, 0.0, "Opening"),
         true,
         C::High,
         QStringLiteral("可信度高 · 章节「Opening」，边界处有黑场和静音"),
         {"Opening"}},
        {"chapter",
         note(K::Chapter, false, false, 0, 0, 0.0, "Credits"),
         true,
         C::Low,
         QStringLiteral("可信度低 · 章节「Credits」"),
         {"Credits"}},
        {"breaks only",
         note(K::BreaksOnly, true),
         true,
         C::Low,
         QStringLiteral("可信度低 · 黑场和静音处（没有可比较的文件和片头章节，仅供参考）"),
         {}},
        {"none shared",
         note(K::NoneShared, false, true),
         false,
         C::Low,
         QStringLiteral("未找到：与其他文件没有共同的片尾"),
         {}},
        {"few shared",
         note(K::FewShared, true, true, 1, 5),
         false,
         C::Low,
         QStringLiteral("未找到：只与 1 个文件有共同的片头（共 5 个其他文件）"),
         {"1", "5"}},
        {"no chapter nor break",
         note(K::NoChapterNorBreak, false, true),
         false,
         C::Low,
         QStringLiteral("未找到：没有可比较的文件，也没有片尾章节或黑场静音"),
         {}},
        {"unknown length",
         unknown.opening_note,
         false,
         C::Low,
         QStringLiteral("未找到：时长未知"),
         {}},
        {"cancelled",
         note(K::Cancelled, true, true),
         false,
         C::Low,
         QStringLiteral("未找到：已取消"),
         {}},
        {"no sound",
         note(K::NoSound, true, true),
         false,
         C::Low,
         QStringLiteral("未找到：无法读取声音：没有声音"),
         {}},
        {"sound unreadable",
         unreadable,
         false,
         C::Low,
         QStringLiteral("未找到：无法读取声音：") + failure_text(unreadable.failure),
         {}},
        {"no reason", note(K::None, false), false, C::Low, QStringLiteral("未找到"), {}},
    };
}

// The result list with one file per case, the case's note on its opening or its ending.
std::vector<ReviewFile> files_of(const std::vector<Case>& cs) {
    std::vector<ReviewFile> out;
    for (const Case& c : cs) {
        SegmentFinding f;
        f.path = QStringLiteral("/nowhere/a.mp4");
        f.duration = 100.0;
        if (c.note.opening) {
            f.opening_note = c.note;
            f.opening_confidence = c.confidence;
            if (c.found) {
                f.opening = Segment{0.0, 10.0};
            }
        } else {
            f.ending_note = c.note;
            f.ending_confidence = c.confidence;
            if (c.found) {
                f.ending = Segment{90.0, 100.0};
            }
        }
        out.push_back({QString::fromLatin1(c.name), QStringLiteral("a.mp4"), f});
    }
    return out;
}

QLabel* note_label(const SegmentReviewDialog& dlg, int i, const Case& c) {
    return c.note.opening ? dlg.opening_note(i) : dlg.ending_note(i);
}

class DetectNoteLanguage : public ::testing::Test {
protected:
    void TearDown() override {
        set_ui_language(*qApp, QCoreApplication::applicationDirPath(), UiLanguage::Chinese);
    }
};

TEST_F(DetectNoteLanguage, InChineseEachNoteReadsAsItAlwaysHas) {
    ASSERT_TRUE(
        set_ui_language(*qApp, QCoreApplication::applicationDirPath(), UiLanguage::Chinese));
    // Chinese first, so the failure's own words are the Chinese ones too.
    const std::vector<Case> cs = cases();
    SegmentReviewDialog dlg(files_of(cs), QString());
    ASSERT_EQ(dlg.file_count(), static_cast<int>(cs.size()));
    for (int i = 0; i < dlg.file_count(); ++i) {
        const Case& c = cs[static_cast<size_t>(i)];
        EXPECT_EQ(note_label(dlg, i, c)->text(), c.chinese) << c.name;
    }
}

TEST_F(DetectNoteLanguage, InEnglishNoNoteShowsChineseAndTheFiguresComeThrough) {
    ASSERT_TRUE(
        set_ui_language(*qApp, QCoreApplication::applicationDirPath(), UiLanguage::English));
    const std::vector<Case> cs = cases();
    SegmentReviewDialog dlg(files_of(cs), QString());
    ASSERT_EQ(dlg.file_count(), static_cast<int>(cs.size()));
    QStringList texts;
    for (int i = 0; i < dlg.file_count(); ++i) {
        const Case& c = cs[static_cast<size_t>(i)];
        const QString text = note_label(dlg, i, c)->text();
        texts << text;
        EXPECT_FALSE(text.isEmpty()) << c.name;
        EXPECT_FALSE(has_chinese(text)) << c.name << ": " << text.toStdString();
        for (const QString& figure : c.figures) {
            EXPECT_TRUE(text.contains(figure)) << c.name << ": " << text.toStdString();
        }
    }
    // Each kind has words of its own.
    texts.removeDuplicates();
    EXPECT_EQ(texts.size(), static_cast<int>(cs.size()));
    for (const QLabel* l : dlg.findChildren<QLabel*>()) {
        EXPECT_FALSE(has_chinese(l->text())) << l->text().toStdString();
    }
}

}  // namespace
}  // namespace torvix
