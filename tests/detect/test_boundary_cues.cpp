/*
 * Tests how cues for a boundary are read from ffmpeg's log and how a guessed time is moved onto
 * one. parse_cues and the two refine functions are checked with hand-written input, then read_cues
 * and refine_boundary run in sequence on a generated clip. Intervals are in seconds of the file,
 * not of the window that was scanned. The expected words are what cue_text shows: 静音 is silence,
 * 黑场 is black and 镜头切换 is a scene change.
 */
#include "detect/boundary_cues.h"
#include "detect_fixture.h"
#include "ffmpeg/media_fixture.h"
#include "table/detect_text.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

// The lines ffmpeg 5.1 prints for the cue run (addresses shortened), around other lines.
const char* const LOG =
    "Input #0, matroska,webm, from 'x.mkv':\n"
    "[silencedetect @ 0x55] silence_start: 0\n"
    "[silencedetect @ 0x55] silence_end: 0.500023 | silence_duration: 0.500023\n"
    "[blackdetect @ 0x56] black_start:1.2 black_end:2 black_duration:0.8\n"
    "[Parsed_metadata_2 @ 0x57] frame:0    pts:25600   pts_time:2\n"
    "[Parsed_metadata_2 @ 0x57] lavfi.scene_score=1.000000\n"
    "frame=   50 fps=0.0 q=-0.0 Lsize=N/A time=00:00:04.00 bitrate=N/A speed= 100x\n"
    "[silencedetect @ 0x55] silence_start: 3.25\n";

TEST(BoundaryCues, ParsesSilencesBlacksAndScenesIntoFileTime) {
    // The log counts from the start of the window, so the 100.0 is added to each time: black from
    // 1.2 to 2 becomes 101.2 to 102. The 4.0 is the window's length and closes a silence that has
    // no end line, at 100 + 4 = 104.
    const BoundaryCues cues = parse_cues(QString::fromLatin1(LOG), 100.0, 4.0);
    ASSERT_EQ(cues.silences.size(), 2u);
    EXPECT_NEAR(cues.silences[0].start, 100.0, 1e-9);
    EXPECT_NEAR(cues.silences[0].end, 100.500023, 1e-9);
    // Still silent when the window ended.
    EXPECT_NEAR(cues.silences[1].start, 103.25, 1e-9);
    EXPECT_NEAR(cues.silences[1].end, 104.0, 1e-9);
    ASSERT_EQ(cues.blacks.size(), 1u);
    EXPECT_EQ(cues.blacks[0], (Interval{101.2, 102.0}));
    ASSERT_EQ(cues.scenes.size(), 1u);
    EXPECT_NEAR(cues.scenes[0], 102.0, 1e-9);
    EXPECT_EQ(parse_cues(QString(), 0.0, 4.0), BoundaryCues{});
}

TEST(BoundaryCues, RefinementPrefersSilenceThenBlackThenAScene) {
    struct Case {
        const char* name;
        BoundaryCues cues;
        double t;
        double expect;
        const char* cue;
    };
    // The kind of cue counts before the distance: in the first case a silence 1 s away beats a
    // black stretch around t and a scene change exactly at t. Distance decides only between cues
    // of one kind, and an interval is entered at its nearest edge. The cases put silence at 12.1
    // and black at 7.9 out of reach of 10.0, so the reach is below 2.1 s.
    const std::vector<Case> cases{
        {"into the silence's nearest instant",
         {{{11.0, 11.6}}, {{9.5, 10.2}}, {10.0}},
         10.0,
         11.0,
         "静音"},
        {"inside a silence stays", {{{9.0, 11.0}}, {}, {}}, 10.0, 10.0, "静音"},
        {"the nearer of two silences", {{{7.0, 7.5}, {10.8, 11.0}}, {}, {}}, 10.0, 10.8, "静音"},
        {"a silence out of reach gives way to black",
         {{{12.5, 13.0}}, {{8.5, 9.0}}, {}},
         10.0,
         9.0,
         "黑场"},
        {"a scene change when nothing else", {{}, {}, {8.4, 11.2, 13.0}}, 10.0, 11.2, "镜头切换"},
        {"nothing within reach", {{{12.1, 13.0}}, {{5.0, 7.9}}, {12.5}}, 10.0, 10.0, ""},
    };
    for (const Case& c : cases) {
        const RefinedBoundary r = refine_boundary(c.cues, c.t);
        EXPECT_NEAR(r.time, c.expect, 1e-9) << c.name;
        EXPECT_EQ(cue_text(r.cue), QString::fromUtf8(c.cue)) << c.name;
    }
}

// A boundary of a series' shared sound, at t = 10.0.
TEST(BoundaryCues, ASharedBoundaryTakesTheCutWherePictureAndSoundChangeTogether) {
    struct Case {
        const char* name;
        BoundaryCues cues;
        double expect;
        const char* cue;
    };
    // Here the order differs from refine_boundary: black and silence together come first, then a
    // cut, then a silence alone. In the fade the overlap is 10.5 to 11.2 and wins over the nearer
    // cut at 10.2. A cut has a shorter reach than a silence: 0.7 s away is taken and 1.2 s is not,
    // while a silence 1.5 s away still counts.
    const std::vector<Case> cases{
        {"the cut, not the pause after the first words",
         {{{10.6, 10.9}}, {}, {10.1}},
         10.1,
         "镜头切换"},
        {"the cut, not the pause before the last words",
         {{{9.1, 9.4}}, {}, {9.8, 14.0}},
         9.8,
         "镜头切换"},
        {"the nearer of two cuts", {{}, {}, {9.2, 10.7}}, 10.7, "镜头切换"},
        {"a fade through black and silence",
         {{{10.5, 11.2}}, {{10.4, 11.3}}, {10.2}},
         10.5,
         "黑场"},
        {"a cut too far from the sound gives way to a silence",
         {{{11.5, 11.8}}, {}, {8.8}},
         11.5,
         "静音"},
        {"nothing within reach", {{{12.1, 13.0}}, {}, {12.5}}, 10.0, ""},
    };
    for (const Case& c : cases) {
        const RefinedBoundary r = refine_shared_boundary(c.cues, 10.0);
        EXPECT_NEAR(r.time, c.expect, 1e-9) << c.name;
        EXPECT_EQ(cue_text(r.cue), QString::fromUtf8(c.cue)) << c.name;
    }
}

TEST(BoundaryCues, BlackAndSilentStretchesAreTheOverlaps) {
    const BoundaryCues cues{
        {{10.0, 11.0}, {20.0, 20.2}, {30.0, 31.0}}, {{10.5, 12.0}, {19.0, 21.0}, {40.0, 41.0}}, {}};
    // The first pair overlaps from 10.5 to 11.0, and its 0.5 s pass the minimum of 0.3.
    const auto both = black_and_silent(cues, 0.3);
    ASSERT_EQ(both.size(), 1u);  // 20.0–20.2 is too short; 30 and 40 do not overlap
    EXPECT_EQ(both[0], (Interval{10.5, 11.0}));
}

// The chaptered clip: silence and black 14.5–15.3, black alone 25–25.6, colour bars from 20.
TEST(BoundaryCues, RealCuesMoveBoundariesToTheBreakTheBlackAndTheCut) {
    const QString clip = test::detect_clips().chaptered;
    std::atomic<bool> cancel{false};
    struct Case {
        double from;
        double guess;
        double expect;
        const char* cue;
    };
    // The windows are 12-17, 22.5-27.5 and 18-23 s, each around a single break. At 14.5 silence
    // and black begin together and silence is named because it ranks higher; at 25 the dialogue
    // goes on, which leaves the black.
    for (const Case& c : {Case{12.0, 13.2, 14.5, "静音"}, Case{22.5, 23.5, 25.0, "黑场"},
                          Case{18.0, 21.0, 20.0, "镜头切换"}}) {
        const auto cues = read_cues(test::real_ffmpeg(), clip, c.from, 5.0, cancel);
        ASSERT_TRUE(cues.has_value());
        const RefinedBoundary r = refine_boundary(*cues, c.guess);
        // The tolerance is one and a half frames at the clip's 10 frames a second, because black
        // and cuts can only be placed on a frame.
        EXPECT_NEAR(r.time, c.expect, 0.15) << c.guess;
        EXPECT_EQ(cue_text(r.cue), QString::fromUtf8(c.cue)) << c.guess;
    }
    // A window the file does not reach, or a file that is not there, yields no cues.
    EXPECT_FALSE(read_cues(test::real_ffmpeg(), clip + ".missing", 0.0, 5.0, cancel));
}

}  // namespace
}  // namespace torvix
