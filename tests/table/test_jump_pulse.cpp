// The amber pulse that confirms a queue jump: its intensities, what it paints, and that it
// leaves nothing behind.
#include "table/table_fixture.h"

#include <QDir>
#include <QTest>
#include <QTimer>

namespace torvix {
namespace {

using test::TableFixture;

// Four rows in a window that is really shown, so that the pulse can be judged by painted pixels as
// well as by its numbers.
struct JumpPulse : TableFixture {
    JumpPulse() {
        ids = add({"a.mp4", "b.mp4", "c.mp4", "d.mp4"});
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QColor pixel_of(int row, int col) {
        const QRect r = table->visualRect(ctl->model()->index(row, col));
        // Grabs the viewport afresh at each call, so the colour is the one painted at the current
        // step.
        return table->viewport()->grab().toImage().pixelColor(r.left() + 3, r.top() + 3);
    }
    QStringList ids;
};

TEST_F(JumpPulse, TwoBreathsThenARestyle) {
    // The timer is started, but the test calls jump_tick itself and so steps through the pulse
    // without waiting 150 ms each time.
    ctl->play_jump_animation(2);
    ASSERT_NE(ctl->test_seam().jump_timer, nullptr);
    EXPECT_EQ(ctl->test_seam().jump_timer->interval(), 150);
    EXPECT_TRUE(ctl->test_seam().jump_timer->isActive());
    // No tick has run yet, so this is the row's resting colour.
    const QColor before = pixel_of(2, COL_NAME);

    QList<double> seen;
    for (int i = 0; i <= TableController::JUMP_STEPS; ++i) {
        ctl->jump_tick();
        seen << table->row_flash(2);
        if (i == 2) {
            // Full intensity: the name cell is painted amber (red well above blue).
            const QColor c = pixel_of(2, COL_NAME);
            EXPECT_GT(c.red() - c.blue(), 120) << c.name().toStdString();
            EXPECT_EQ(pixel_of(1, COL_NAME), before) << "only the jumped row pulses";
            QDir().mkpath(TORVIX_BUILD_DIR "/screens");
            EXPECT_TRUE(window.grab().save(TORVIX_BUILD_DIR "/screens/jump_pulse.png"));
        }
    }
    // Nine values for steps 0 to JUMP_STEPS. Each breath rises and falls over four steps, and the
    // second starts where the first ends, at 0.
    const QList<double> expected{0, 0.5, 1, 0.5, 0, 0.5, 1, 0.5, 0};
    ASSERT_EQ(seen.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(seen[i], expected[i], 1e-9) << "step " << i;
    }
    // The last step only brings the intensity to 0; it takes one more tick to end the pulse and
    // clear the timer.
    ctl->jump_tick();  // the restoring tick
    EXPECT_EQ(ctl->test_seam().jump_timer, nullptr);
    EXPECT_EQ(pixel_of(2, COL_NAME), before) << "no trace once the pulse has ended";
}

TEST_F(JumpPulse, ASecondJumpStopsTheFirstPulse) {
    // The three ticks after this give 0, 0.5 and 1, so the first pulse is cut off at its
    // brightest.
    ctl->play_jump_animation(1);
    ctl->jump_tick();
    ctl->jump_tick();
    ctl->jump_tick();
    EXPECT_DOUBLE_EQ(table->row_flash(1), 1.0);
    // Left to the real timer, this pulse needs ten ticks of 150 ms, about 1.5 s, well within the 5
    // s wait.
    ctl->play_jump_animation(3);
    EXPECT_DOUBLE_EQ(table->row_flash(1), 0.0) << "the first row is restored at once";
    // Run on the real timer until the second pulse has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl->test_seam().jump_timer == nullptr; }, 5000));
    for (int row = 0; row < tasks.size(); ++row) {
        EXPECT_DOUBLE_EQ(table->row_flash(row), 0.0);
    }
    ctl->play_jump_animation(99);  // outside the list: ignored
    EXPECT_EQ(ctl->test_seam().jump_timer, nullptr);
}

TEST(JumpBadge, TheStatusBadgeTakesTheAmberWithTheIntensity) {
    // The intensity becomes the alpha of the amber: 0.5 × 255 is 127.5, cut to 127. The style
    // string and bg must carry the same value, and the badge's text is left alone.
    const BadgeLook half = jump_flash_badge("排队2", 0.5);
    EXPECT_EQ(half.qss,
              "background:rgba(245,158,11,127);color:#ffffff;border-radius:12px;padding:2px 8px;"
              "font-weight:700;font-size:12px;");
    EXPECT_EQ(QColor(half.bg), QColor(245, 158, 11, 127));
    EXPECT_EQ(half.text, "排队2");
}

}  // namespace
}  // namespace torvix
