// The window, the table's painted cells, the splash and the boundary pictures on a screen at
// 200 % scaling, offscreen: each is drawn for the screen's device pixels, never drawn at 100 %
// and blown up. Screenshots: <build>/screens/high_dpi_*.png.
#include "app/main_window.h"
#include "app/quiet_window.h"
#include "app/segment_review_dialog.h"
#include "app/splash_screen.h"
#include "ffmpeg/media_fixture.h"
#include "support/temp_app.h"
#include "table/table_fixture.h"
#include "table/task_delegate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace torvix {
namespace {

constexpr double SCALE = 2.0;

// Before the application starts (the test main makes it): the whole program scaled, as on a
// 200 % screen.
const bool SCALED = [] {
    qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

// Squared brightness steps between neighbouring pixels, split by where they fall: inside the
// 2x2 blocks that one doubled 100 % pixel would cover, or across the blocks' edges.
struct Steps {
    double inside = 0.0;
    double across = 0.0;
    double total() const { return inside + across; }
};

Steps steps(const QImage& picture) {
    // Over a dark ground, so the edges of translucent parts count too.
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(QColor(20, 30, 40));
    {
        QImage source = picture;
        source.setDevicePixelRatio(1.0);
        QPainter p(&flat);
        p.drawImage(0, 0, source);
    }
    const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    Steps s;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        const uchar* below = y + 1 < grey.height() ? grey.constScanLine(y + 1) : nullptr;
        for (int x = 0; x < grey.width(); ++x) {
            if (x + 1 < grey.width()) {
                const double d = row[x + 1] - row[x];
                (x % 2 == 0 ? s.inside : s.across) += d * d;
            }
            if (below != nullptr) {
                const double d = below[x] - row[x];
                (y % 2 == 0 ? s.inside : s.across) += d * d;
            }
        }
    }
    return s;
}

// `shot` is a picture at SCALE; `at_100` the same thing at 100 %. Drawn for its device pixels,
// the shot is neither 100 % pixels doubled (those leave no step inside the 2x2 blocks) nor the
// 100 % picture enlarged smoothly (which spreads every edge over two pixels and more). Measured
// here: drawn for the screen, 2.5 to 5 times the detail of the enlarged picture; a boundary
// picture taken 160 px wide and enlarged, 1.4 times.
void expect_sharp(const QImage& shot, const QImage& at_100, const QString& what) {
    const Steps s = steps(shot);
    const Steps enlarged =
        steps(at_100.scaled(shot.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    ASSERT_GT(s.total(), 0.0) << what.toStdString() << " is blank";
    EXPECT_GT(s.inside / s.total(), 0.1) << what.toStdString() << ": 100 % pixels doubled";
    EXPECT_GT(s.total(), 1.8 * enlarged.total())
        << what.toStdString() << ": no sharper than its 100 % picture enlarged ("
        << s.total() / enlarged.total() << " times its detail)";
}

// Grabs `w` as the screen shows it and as a 100 % screen would, saves the first and compares.
void expect_drawn_for_the_screen(QWidget& w, const QString& name) {
    const QPixmap shot = w.grab();
    EXPECT_DOUBLE_EQ(shot.devicePixelRatio(), SCALE) << name.toStdString();
    EXPECT_EQ(shot.size(), w.size() * SCALE) << name.toStdString();
    QPixmap at_100(w.size());
    at_100.setDevicePixelRatio(1.0);
    at_100.fill(Qt::transparent);
    w.render(&at_100);
    QDir().mkpath(TORVIX_BUILD_DIR "/screens");
    EXPECT_TRUE(shot.save(QStringLiteral(TORVIX_BUILD_DIR "/screens/high_dpi_%1.png").arg(name)));
    expect_sharp(shot.toImage(), at_100.toImage(), name);
}

TEST(HighDpi, TheScreenIsScaled) {
    ASSERT_TRUE(SCALED);
    const QWidget w;
    ASSERT_DOUBLE_EQ(w.devicePixelRatioF(), SCALE) << "the checks below would prove nothing";
}

TEST(HighDpi, TheSplashIsDrawnForTheScreensPixels) {
    SplashScreen splash(QStringLiteral("2.10"));
    splash.tick_at(0);
    splash.tick_at(150);
    expect_drawn_for_the_screen(splash, QStringLiteral("splash"));
}

TEST(HighDpi, TheWindowIsDrawnForTheScreensPixels) {
    test::TempApp app;
    MainWindow w(test::quiet_options());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    expect_drawn_for_the_screen(w, QStringLiteral("window"));
}

struct ScaledTable : test::TableFixture {
    ScaledTable() {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST_F(ScaledTable, EveryKindOfCellIsDrawnForTheScreensPixels) {
    add({"旅行_海边日落.mp4", "wedding_highlights.mp4", "滑雪 GoPro 原片.mp4", "会议录屏_0315.mp4",
         "第10课 递归.mp4", "短片_片头测试.mp4", "演唱会现场.mov"});
    run.run_scope = true;
    run.running = true;
    run.run_ids.insert(task("旅行_海边日落").id);
    task("wedding_highlights").status = TaskStatus::Encoding;
    ctl->test_seam().disp[task("wedding_highlights").id] = 0.4;
    task("滑雪 GoPro 原片").status = TaskStatus::Completed;
    task("滑雪 GoPro 原片").output_size = 61 * 1048576LL;
    task("会议录屏_0315").status = TaskStatus::Failed;
    ctl->test_seam().disp[task("会议录屏_0315").id] = 0.63;
    task("第10课 递归").cuts = FileCuts{Segment{0, 90}, 1330.0};
    settings.encode.trim = true;
    settings.encode.head_seconds = 5;
    settings.encode.tail_seconds = 5;
    task("短片_片头测试").media = MediaInfo{};
    task("短片_片头测试").media->duration = 8.0;
    ctl->sync_run_badges(true);
    ctl->select_row(6);
    ctl->refresh_trim_badges();
    QCoreApplication::processEvents();

    // The marks in the name cells (own cuts, a trim that cannot apply) have pictures for the
    // screen's pixels, not a 16 px bitmap stretched.
    for (const int row : {4, 5}) {
        SCOPED_TRACE(row);
        const QIcon icon =
            table->model()->index(row, COL_NAME).data(Qt::DecorationRole).value<QIcon>();
        ASSERT_FALSE(icon.isNull());
        const QPixmap mark = icon.pixmap(QSize(16, 16), SCALE);
        EXPECT_GE(mark.width(), 16 * SCALE);
        EXPECT_GE(mark.height(), 16 * SCALE);
    }
    expect_drawn_for_the_screen(*table->viewport(), QStringLiteral("table"));
}

// 2 s of ffmpeg's test picture (fine lines, digits, a gradient), detail a 160 px frame lacks.
const QString& detailed_clip() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString out = QDir(dir.path()).filePath(QStringLiteral("第01集.mp4"));
        const int rc = test::run_program(
            test::real_ffmpeg(), {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                  "testsrc2=s=640x360:r=25:d=2", "-c:v", "libx264", "-preset",
                                  "ultrafast", "-crf", "12", "-pix_fmt", "yuv420p", out});
        EXPECT_EQ(rc, 0);
        return out;
    }();
    return path;
}

TEST(HighDpi, TheBoundaryPicturesAreTakenForTheScreensPixels) {
    SegmentFinding found;
    found.path = detailed_clip();
    found.duration = 2.0;
    found.opening = Segment{0.5, 1.0};
    found.opening_confidence = FindingConfidence::High;
    found.ending = Segment{1.5, 2.0};
    found.ending_confidence = FindingConfidence::High;
    SegmentReviewDialog dlg({{"t1", "第01集.mp4", found}}, test::real_ffmpeg());
    QSignalSpy done(&dlg, &SegmentReviewDialog::picture_done);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 3, 30000);
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        const QLabel* label = dlg.picture(0, b);
        const QPixmap picture = label->pixmap();
        ASSERT_FALSE(picture.isNull());
        EXPECT_DOUBLE_EQ(picture.devicePixelRatio(), SCALE);
        EXPECT_EQ(picture.size(), label->size() * SCALE) << "a 16:9 frame fills its label";
        // Against the frame as a 160 px picture would hold it.
        const QImage frame = picture.toImage();
        expect_sharp(
            frame,
            frame.scaled(frame.size() / SCALE, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
            QStringLiteral("boundary picture %1").arg(b));
    }
    expect_drawn_for_the_screen(dlg, QStringLiteral("segment_review"));
}

}  // namespace
}  // namespace torvix
