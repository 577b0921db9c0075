#include "detect/print_cache.h"
#include "detect/segment_detect.h"
#include "detect_fixture.h"
#include "ffmpeg/media_fixture.h"
#include "platform/child_process.h"
#include "table/detect_text.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <mutex>

namespace torvix {
namespace {

using test::detect_clips;
using test::DetectClips;

std::string describe(const SegmentFinding& f) {
    const auto seg = [](const std::optional<Segment>& s) {
        return s ? QStringLiteral("[%1, %2]").arg(s->start, 0, 'f', 2).arg(s->end, 0, 'f', 2)
                 : QStringLiteral("none");
    };
    return QStringLiteral("%1: opening %2 %3 \"%4\"; ending %5 %6 \"%7\"")
        .arg(f.path, seg(f.opening),
             f.opening_confidence == FindingConfidence::High ? "High" : "Low",
             detect_note_text(f.opening_note), seg(f.ending),
             f.ending_confidence == FindingConfidence::High ? "High" : "Low",
             detect_note_text(f.ending_note))
        .toStdString();
}

std::vector<DetectInput> inputs(const QStringList& paths, double duration) {
    std::vector<DetectInput> out;
    for (const QString& p : paths) {
        out.push_back({p, duration});
    }
    return out;
}

// One detection of the whole series (it costs seconds of ffmpeg, and ctest runs every test in a
// program of its own), read part by part.
TEST(SegmentDetect, ASeriesOfFourEpisodes) {
    clear_print_cache();
    const DetectClips& c = detect_clips();
    std::atomic<bool> cancel{false};
    std::vector<std::pair<int, int>> progress;
    const std::vector<SegmentFinding> found =
        detect_segments(test::real_ffmpeg(), inputs({c.ep1, c.ep2, c.ep3, c.ep4}, test::EPISODE_S),
                        cancel, [&](int done, int total) { progress.emplace_back(done, total); });
    ASSERT_EQ(found.size(), 4u);
    const auto ep = [&](int n) -> const SegmentFinding& {
        return found[static_cast<std::size_t>(n - 1)];
    };
    struct Case {
        int episode;
        Segment truth;
    };

    // The shared opening, found within a second at each offset. Episode 3's starts at 3 s,
    // close enough to the start to begin at 0.
    for (const Case& k : {Case{1, {0.0, 18.0}}, Case{2, {8.0, 26.0}}, Case{3, {0.0, 21.0}}}) {
        SCOPED_TRACE(describe(ep(k.episode)));
        ASSERT_TRUE(ep(k.episode).opening.has_value());
        EXPECT_NEAR(ep(k.episode).opening->start, k.truth.start, 1.0);
        EXPECT_NEAR(ep(k.episode).opening->end, k.truth.end, 1.0);
        EXPECT_EQ(ep(k.episode).opening_confidence, FindingConfidence::High);
        EXPECT_TRUE(detect_note_text(ep(k.episode).opening_note)
                        .startsWith(QStringLiteral("与 2 个文件的片头吻合（误差 ≤ ")))
            << detect_note_text(ep(k.episode).opening_note).toStdString();
    }
    EXPECT_EQ(ep(1).opening->start, 0.0);
    EXPECT_EQ(ep(3).opening->start, 0.0);
    // Episode 2: silence (and black) 7.4–8.0 s right before the music; the start moves into it.
    EXPECT_GE(ep(2).opening->start, 7.35);
    EXPECT_LE(ep(2).opening->start, 8.05);

    // An episode without the opening gets none.
    EXPECT_FALSE(ep(4).opening.has_value()) << describe(ep(4));
    EXPECT_EQ(detect_note_text(ep(4).opening_note),
              QStringLiteral("未找到：与其他文件没有共同的片头"));

    // Endings reach the end only when they stop close to it: episode 2's credits stop 2 s
    // before the end (snapped), episode 3's 4 s before (kept).
    for (const Case& k : {Case{1, {48.0, 60.0}}, Case{2, {46.0, 60.0}}, Case{3, {44.0, 56.0}},
                          Case{4, {48.0, 60.0}}}) {
        SCOPED_TRACE(describe(ep(k.episode)));
        ASSERT_TRUE(ep(k.episode).ending.has_value());
        EXPECT_NEAR(ep(k.episode).ending->start, k.truth.start, 1.0);
        EXPECT_NEAR(ep(k.episode).ending->end, k.truth.end, 1.0);
        EXPECT_EQ(ep(k.episode).ending_confidence, FindingConfidence::High);
    }
    EXPECT_EQ(ep(1).ending->end, test::EPISODE_S);
    EXPECT_EQ(ep(2).ending->end, test::EPISODE_S);
    EXPECT_LT(ep(3).ending->end, test::EPISODE_S - 3.0);

    // Two steps per file, counted up to the total.
    ASSERT_EQ(progress.size(), 8u);
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i], std::make_pair(static_cast<int>(i) + 1, 8));
    }
}

// The shown error ("误差 ≤ 0.4 秒") of a sure finding.
std::optional<double> shown_error(const QString& note) {
    static const QRegularExpression re(QStringLiteral("误差 ≤ ([\\d.]+) 秒"));
    const auto m = re.match(note);
    return m.hasMatch() ? std::optional<double>(m.captured(1).toDouble()) : std::nullopt;
}

// Short episodes cut the way television is: the song ends on a hard cut straight into speech
// whose first pause comes half a second later, and the credits begin on a cut right after the
// last words. Each boundary sits on its cut, never past the first words (or before the last
// ones), every episode is sure of its opening, and the error each note shows covers the real one.
TEST(SegmentDetect, BoundariesOnHardCutsKeepTheFirstAndLastWords) {
    clear_print_cache();
    const test::SeasonClips& c = test::season_clips();
    std::atomic<bool> cancel{false};
    const std::vector<SegmentFinding> found = detect_segments(
        test::real_ffmpeg(), inputs({c.s1, c.s2, c.s3, c.s4}, test::SEASON_EPISODE_S), cancel);
    ASSERT_EQ(found.size(), 4u);
    struct Case {
        Segment opening;
        Segment ending;
    };
    const Case truth[] = {{{0.0, 20.0}, {88.0, 100.0}},
                          {{9.0, 29.0}, {80.0, 92.0}},
                          {{14.5, 34.5}, {85.0, 97.0}},
                          {{6.0, 26.0}, {88.0, 100.0}}};
    // A frame (0.1 s) either way is the cut itself.
    constexpr double FRAME = 0.11;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const SegmentFinding& f = found[i];
        SCOPED_TRACE(describe(f));
        ASSERT_TRUE(f.opening.has_value());
        ASSERT_TRUE(f.ending.has_value());
        EXPECT_EQ(f.opening_confidence, FindingConfidence::High);
        EXPECT_EQ(f.ending_confidence, FindingConfidence::High);
        EXPECT_NEAR(f.opening->start, truth[i].opening.start, i == 0 ? 0.0 : FRAME);
        EXPECT_NEAR(f.opening->end, truth[i].opening.end, FRAME);
        EXPECT_NEAR(f.ending->start, truth[i].ending.start, FRAME);
        EXPECT_NEAR(f.ending->end, truth[i].ending.end, FRAME);
        const auto opening_error = shown_error(detect_note_text(f.opening_note));
        const auto ending_error = shown_error(detect_note_text(f.ending_note));
        ASSERT_TRUE(opening_error.has_value());
        ASSERT_TRUE(ending_error.has_value());
        const double real_opening = std::max(std::abs(f.opening->start - truth[i].opening.start),
                                             std::abs(f.opening->end - truth[i].opening.end));
        const double real_ending = std::max(std::abs(f.ending->start - truth[i].ending.start),
                                            std::abs(f.ending->end - truth[i].ending.end));
        EXPECT_GE(*opening_error + 0.05, real_opening);
        EXPECT_GE(*ending_error + 0.05, real_ending);
    }
}

// One-minute episodes whose opening, after a cold open, ends past the middle of the file: still
// found, sure and on its cuts.
TEST(SegmentDetect, ShortEpisodesFindAnOpeningAfterAColdOpen) {
    clear_print_cache();
    const test::SeasonClips& c = test::season_clips();
    std::atomic<bool> cancel{false};
    const std::vector<SegmentFinding> found =
        detect_segments(test::real_ffmpeg(), inputs({c.h1, c.h2, c.h3}, 60.0), cancel);
    ASSERT_EQ(found.size(), 3u);
    const Segment truth[] = {{0.0, 20.0}, {12.0, 32.0}, {16.0, 36.0}};
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(describe(found[i]));
        ASSERT_TRUE(found[i].opening.has_value());
        EXPECT_EQ(found[i].opening_confidence, FindingConfidence::High);
        EXPECT_NEAR(found[i].opening->start, truth[i].start, 0.11);
        EXPECT_NEAR(found[i].opening->end, truth[i].end, 0.11);
    }
}

TEST(SegmentDetect, UnrelatedSoundMatchesNothing) {
    const DetectClips& c = detect_clips();
    std::atomic<bool> cancel{false};
    const auto found =
        detect_segments(test::real_ffmpeg(), inputs({c.unrelated_a, c.unrelated_b}, 40.0), cancel);
    ASSERT_EQ(found.size(), 2u);
    for (const SegmentFinding& f : found) {
        SCOPED_TRACE(describe(f));
        EXPECT_FALSE(f.opening.has_value());
        EXPECT_FALSE(f.ending.has_value());
        EXPECT_EQ(detect_note_text(f.opening_note),
                  QStringLiteral("未找到：与其他文件没有共同的片头"));
        EXPECT_EQ(detect_note_text(f.ending_note),
                  QStringLiteral("未找到：与其他文件没有共同的片尾"));
    }
}

TEST(SegmentDetect, AFileAloneUsesItsChaptersConfirmedByBlackAndSilence) {
    const DetectClips& c = detect_clips();
    std::atomic<bool> cancel{false};
    // Files of different folders are no series: each is read alone, results in input order.
    const auto found =
        detect_segments(test::real_ffmpeg(), inputs({c.chaptered, c.plain}, 40.0), cancel);
    ASSERT_EQ(found.size(), 2u);
    const SegmentFinding& f = found[0];
    SCOPED_TRACE(describe(f));
    EXPECT_EQ(f.path, c.chaptered);
    ASSERT_TRUE(f.opening.has_value());
    EXPECT_EQ(f.opening->start, 0.0);
    // The chapter ends at 15.0, inside the black and silent break 14.5–15.3.
    EXPECT_NEAR(f.opening->end, 15.0, 0.35);
    EXPECT_EQ(f.opening_confidence, FindingConfidence::High);
    EXPECT_EQ(detect_note_text(f.opening_note),
              QStringLiteral("章节「Opening」，边界处有黑场和静音"));
    // The credits chapter has no break at its start: kept, but not sure.
    ASSERT_TRUE(f.ending.has_value());
    EXPECT_EQ(*f.ending, (Segment{30.0, 40.0}));
    EXPECT_EQ(f.ending_confidence, FindingConfidence::Low);
    EXPECT_EQ(detect_note_text(f.ending_note), QStringLiteral("章节「Credits」"));

    const SegmentFinding& plain = found[1];
    SCOPED_TRACE(describe(plain));
    EXPECT_EQ(plain.path, c.plain);
    EXPECT_FALSE(plain.opening.has_value());
    EXPECT_FALSE(plain.ending.has_value());
    EXPECT_EQ(detect_note_text(plain.opening_note),
              QStringLiteral("未找到：没有可比较的文件，也没有片头章节或黑场静音"));
}

TEST(SegmentDetect, ACancelDuringADecodeKillsItAndReturnsNothing) {
    clear_print_cache();
    const DetectClips& c = detect_clips();
    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::vector<qint64> pids;
    // Every child records its id and sets the cancel flag as soon as it runs.
    const auto previous = platform::set_child_process_factory([&] {
        auto p = std::make_unique<QProcess>();
        platform::prepare_child(*p);
        QProcess* raw = p.get();
        QObject::connect(raw, &QProcess::started, [&, raw] {
            std::lock_guard<std::mutex> g(lock);
            pids.push_back(raw->processId());
            cancel.store(true);
        });
        return p;
    });
    const auto found = detect_segments(test::real_ffmpeg(),
                                       inputs({c.ep1, c.ep2, c.ep3}, test::EPISODE_S), cancel);
    platform::set_child_process_factory(previous);
    EXPECT_TRUE(found.empty());
    ASSERT_EQ(pids.size(), 1u);  // nothing started after the cancel
    EXPECT_FALSE(test::process_exists(pids[0]));
}

}  // namespace
}  // namespace torvix
