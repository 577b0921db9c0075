// The result list of the opening and ending detection, offscreen, over findings that describe
// real clips made here: which results start checked, the pictures at the boundaries as the
// program's ffmpeg takes them, editing and applying, and cancelling.
#include "app/segment_review_dialog.h"
#include "app/timecode_spin.h"
#include "ffmpeg/media_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace torvix {
namespace {

// 3 s at 25 fps: blue, red from 1 s (the opening), green from 2 s (the ending's picture).
const QString& series_clip() {
    // Both are statics, so ffmpeg runs only on the first call and later tests reuse the clip; the
    // folder must live as long as the path, since it deletes its contents when destroyed.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString out = QDir(dir.path()).filePath(QStringLiteral("第01集.mp4"));
        // `between(t,1,2)` still holds at t=2, but the green box is drawn after the red one and
        // covers it. At 25 fps frame 25 is the first red one and frame 50 the first green one.
        const int rc = test::run_program(
            test::real_ffmpeg(),
            {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
             "color=c=blue:s=320x180:r=25:d=3,"
             "drawbox=x=0:y=0:w=iw:h=ih:color=red:t=fill:enable='between(t,1,2)',"
             "drawbox=x=0:y=0:w=iw:h=ih:color=green:t=fill:enable='gte(t,2)'",
             "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", out});
        // Not an ASSERT: that returns void on failure, which a lambda returning a QString can't
        // do.
        EXPECT_EQ(rc, 0);
        return out;
    }();
    return path;
}

// Returned by value, so a test can edit its own copy. The first file covers a sure opening and an
// unsure ending, the second has neither; both point to the same clip and differ by task id and
// name.
std::vector<ReviewFile> findings() {
    SegmentFinding found;
    found.path = series_clip();
    found.duration = 3.0;
    found.opening = Segment{1.0, 2.0};
    found.opening_confidence = FindingConfidence::High;
    // The flag is true for a note on the opening and false for one on the ending; it picks the
    // wording 片头 or 片尾. The count and seconds set below show up in the text as 5 个文件 and 0.3 秒.
    found.opening_note = detect_note(DetectNoteKind::Matched, true);
    found.opening_note.count = 5;
    found.opening_note.seconds = 0.3;
    // Runs right up to the 3.0 s duration, so no content is left after it and low confidence alone
    // keeps it unchecked.
    found.ending = Segment{2.6, 3.0};
    found.ending_confidence = FindingConfidence::Low;
    found.ending_note = detect_note(DetectNoteKind::BreaksOnly, false);

    SegmentFinding nothing;
    nothing.path = series_clip();
    nothing.duration = 3.0;
    nothing.opening_note = detect_note(DetectNoteKind::NoneShared, true);
    nothing.opening_note.not_found = true;
    // A reason that does not say "not found" itself gets it said before it.
    nothing.ending_note = detect_note(DetectNoteKind::DurationUnknown, false);
    return {{"t1", "第01集.mp4", found}, {"t2", "特别篇.mp4", nothing}};
}

// Finds a button by its exact visible text and gives null when there is none, so callers assert on
// the result before clicking.
QPushButton* button(SegmentReviewDialog& dlg, const QString& text) {
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

// The colour in the middle of a picture label's picture.
QColor middle_colour(const QLabel* l) {
    const QImage img = l->pixmap().toImage();
    // An empty label gives an invalid colour, whose channels read 0. A "less than" check would
    // pass on it, so a caller first has to make sure that the picture is there.
    return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
}

TEST(SegmentReview, OnlySureResultsStartCheckedAndMissingOnesAreGreyedWithTheirReason) {
    SegmentReviewDialog dlg(findings(), QString());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("自动检测片头片尾"));
    ASSERT_EQ(dlg.file_count(), 2);
    EXPECT_TRUE(dlg.opening_check(0)->isChecked());
    EXPECT_FALSE(dlg.ending_check(0)->isChecked()) << "a low-confidence result waits for the user";
    EXPECT_TRUE(dlg.ending_check(0)->isEnabled());
    EXPECT_DOUBLE_EQ(dlg.opening_start(0)->value(), 1.0);
    EXPECT_DOUBLE_EQ(dlg.opening_end(0)->value(), 2.0);
    EXPECT_DOUBLE_EQ(dlg.ending_start(0)->value(), 2.6);
    EXPECT_EQ(dlg.opening_note(0)->text(),
              QStringLiteral("可信度高 · 与 5 个文件的片头吻合（误差 ≤ 0.3 秒）"));
    EXPECT_EQ(dlg.ending_note(0)->text(),
              QStringLiteral("可信度低 · 黑场和静音处（没有可比较的文件和片尾章节，仅供参考）"));

    EXPECT_FALSE(dlg.opening_check(1)->isEnabled());
    EXPECT_FALSE(dlg.opening_check(1)->isChecked());
    EXPECT_FALSE(dlg.ending_start(1)->isEnabled());
    EXPECT_EQ(dlg.opening_note(1)->text(), QStringLiteral("未找到：与其他文件没有共同的片头"));
    EXPECT_EQ(dlg.ending_note(1)->text(), QStringLiteral("未找到：时长未知"));
    EXPECT_TRUE(dlg.ending_note(1)->styleSheet().contains("#94a3b8")) << "greyed";

    // As it opens, the sure opening alone is what "应用" would apply.
    const std::vector<CutsChoice> c = dlg.choices();
    // A file with nothing checked yields no entry at all, so t2 is absent. In the entry for t1 the
    // unchecked ending is nullopt rather than a time.
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].task_id, "t1");
    EXPECT_EQ(c[0].cuts, (FileCuts{Segment{1.0, 2.0}, std::nullopt}));
}

TEST(SegmentReview, ThePicturesAtTheBoundariesAreTheFramesThere) {
    SegmentReviewDialog dlg(findings(), test::real_ffmpeg());
    // Connected before the event loop gets to run, so no finished picture is missed in the count.
    QSignalSpy done(&dlg, &SegmentReviewDialog::picture_done);
    dlg.show();
    // Three boundaries in the first file; the second has none.
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 3, 30000);
    // Indexes run in time order: 0 is the opening's start (1.0 s), 1 its end (2.0 s), 2 the
    // ending's start (2.6 s).
    for (int b = 0; b < 3; ++b) {
        ASSERT_FALSE(dlg.picture(0, b)->pixmap().isNull()) << "boundary " << b;
    }
    EXPECT_GT(middle_colour(dlg.picture(0, 0)).red(), 150) << "the opening starts on red";
    // ffmpeg's "green" is half bright (0, 128, 0), hence a limit of 80 here against 150 for the
    // full red.
    EXPECT_GT(middle_colour(dlg.picture(0, 1)).green(), 80) << "and ends where green begins";
    EXPECT_LT(middle_colour(dlg.picture(0, 1)).red(), 80);
    EXPECT_GT(middle_colour(dlg.picture(0, 2)).green(), 80);
    EXPECT_TRUE(dlg.picture(1, 0)->pixmap().isNull());
    // Saving an image doesn't create missing folders.
    QDir().mkpath(TORVIX_BUILD_DIR "/screens");
    EXPECT_TRUE(dlg.grab().save(QStringLiteral(TORVIX_BUILD_DIR "/screens/segment_review.png")));
}

TEST(SegmentReview, AFileThatCannotBeReadGetsNoPictureAndSaysWhy) {
    std::vector<ReviewFile> files = findings();
    files.resize(1);
    // Only the path changes; the three boundaries stay, so three pictures are still asked for.
    files[0].finding.path = QStringLiteral("/nonexistent/第02集.mp4");
    SegmentReviewDialog dlg(files, test::real_ffmpeg());
    QSignalSpy done(&dlg, &SegmentReviewDialog::picture_done);
    // The signal comes for a picture that failed as well, so waiting for three ends here too.
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 3, 30000);
    EXPECT_EQ(dlg.picture(0, 0)->text(), QStringLiteral("无画面"));
    EXPECT_FALSE(dlg.picture(0, 0)->toolTip().isEmpty());
}

TEST(SegmentReview, AdjustedAndCheckedResultsAreAppliedAsEdited) {
    SegmentReviewDialog dlg(findings(), QString());
    dlg.show();
    QSignalSpy applied(&dlg, &SegmentReviewDialog::apply_requested);
    // The low-confidence ending starts unchecked, so one click checks it and brings it into the
    // choices.
    QTest::mouseClick(dlg.ending_check(0), Qt::LeftButton, {},
                      dlg.ending_check(0)->rect().center());
    ASSERT_TRUE(dlg.ending_check(0)->isChecked());
    dlg.opening_end(0)->setValue(2.2);
    dlg.ending_start(0)->setValue(2.5);
    QPushButton* apply = button(dlg, QStringLiteral("应用"));
    ASSERT_NE(apply, nullptr);
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(applied.count(), 1);
    // A QVariant holding another type would give an empty vector here, which the size check below
    // catches.
    const auto choices = applied.first().first().value<std::vector<CutsChoice>>();
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].task_id, "t1");
    EXPECT_EQ(choices[0].cuts, (FileCuts{Segment{1.0, 2.2}, 2.5}));

    // Applied to the list: the waiting file takes them.
    TaskList list;
    Task t;
    // The id ties a choice to its task: it has to equal the "t1" that findings() gave the first
    // file.
    t.id = "t1";
    t.input_path = series_clip();
    list.append(t);
    EXPECT_EQ(apply_cuts(list, choices, false).changed, QStringList{"t1"});
    EXPECT_EQ(list.find("t1")->cuts, (FileCuts{Segment{1.0, 2.2}, 2.5}));
}

TEST(SegmentReview, ALongFilmsEndingPastTheEditorsRangeIsAppliedAsFound) {
    std::vector<ReviewFile> files = findings();
    files.resize(1);
    files[0].finding.duration = 7300.0;
    files[0].finding.opening = Segment{0.0, 95.1234};
    files[0].finding.ending = Segment{7000.0, 7300.0};
    // findings() makes the ending low-confidence; without this it would start unchecked and be
    // missing from the choices.
    files[0].finding.ending_confidence = FindingConfidence::High;
    SegmentReviewDialog dlg(files, QString());
    std::vector<CutsChoice> c = dlg.choices();
    ASSERT_EQ(c.size(), 1u);
    // Untouched results come from the finding itself, not from the editors, so neither 95.1234 nor
    // 7000.0 is rounded or clamped.
    EXPECT_EQ(c[0].cuts, (FileCuts{Segment{0.0, 95.1234}, 7000.0}));
    // Once edited, the editor's time counts.
    dlg.opening_end(0)->setValue(96.5);
    c = dlg.choices();
    // Editing one boundary leaves the others as found: the ending is still 7000.0.
    EXPECT_EQ(c[0].cuts, (FileCuts{Segment{0.0, 96.5}, 7000.0}));
}

TEST(SegmentReview, ASureEndingWithAScenePastItWaitsForTheUser) {
    std::vector<ReviewFile> files = findings();
    files.resize(1);
    files[0].finding.duration = 1440.0;
    // With no opening, empty choices below can only mean that the ending was held back.
    files[0].finding.opening.reset();
    files[0].finding.ending_confidence = FindingConfidence::High;
    files[0].finding.ending_note = detect_note(DetectNoteKind::Matched, false);
    files[0].finding.ending_note.count = 4;
    files[0].finding.ending_note.seconds = 0.5;
    // Credits to 1400 s, then a 40 s scene: cutting from the credits would take it too.
    files[0].finding.ending = Segment{1310.0, 1400.0};
    {
        SegmentReviewDialog dlg(files, QString());
        EXPECT_FALSE(dlg.ending_check(0)->isChecked());
        // 1440 s of film less the 1400 s where the credits end leaves the 40 秒 in the note.
        EXPECT_TRUE(dlg.ending_note(0)->text().contains(QStringLiteral("片尾后还有 40 秒内容")))
            << dlg.ending_note(0)->text().toStdString();
        EXPECT_TRUE(dlg.choices().empty());
    }
    // Credits running to (nearly) the end are the usual case: checked.
    files[0].finding.ending = Segment{1310.0, 1438.0};
    // Now 1440 - 1438 = 2 s remain, too little to hold the ending back, and the note is compared
    // whole to show that nothing is added about content after it.
    SegmentReviewDialog dlg(files, QString());
    EXPECT_TRUE(dlg.ending_check(0)->isChecked());
    EXPECT_EQ(dlg.ending_note(0)->text(),
              QStringLiteral("可信度高 · 与 4 个文件的片尾吻合（误差 ≤ 0.5 秒）"));
}

TEST(SegmentReview, DroppingAResultAndCancellingAskForNothing) {
    SegmentReviewDialog dlg(findings(), QString());
    dlg.show();
    QSignalSpy applied(&dlg, &SegmentReviewDialog::apply_requested);
    QTest::mouseClick(dlg.opening_check(0), Qt::LeftButton, {},
                      dlg.opening_check(0)->rect().center());
    // The ending was never checked, so without the opening the file has nothing to apply.
    EXPECT_TRUE(dlg.choices().empty()) << "the unchecked opening is dropped";
    // Checked again, so that there is something to apply when the dialog is cancelled; otherwise
    // the missing signal would prove little.
    QTest::mouseClick(dlg.opening_check(0), Qt::LeftButton, {},
                      dlg.opening_check(0)->rect().center());
    QPushButton* cancel = button(dlg, QStringLiteral("取消"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(applied.count(), 0);
}

}  // namespace
}  // namespace torvix
