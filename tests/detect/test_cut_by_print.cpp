// An opening found after a cold open, taken out of the middle by a real encode, is gone from the
// output's sound: the output shares no stretch of sound with another episode's opening, while
// the source shares the whole opening with it.
#include "core/file_cuts.h"
#include "detect/audio_print.h"
#include "detect/print_match.h"
#include "detect_fixture.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/media_fixture.h"
#include "support/failure_words.h"
#include "table/detect_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

namespace torvix {
namespace {

using test::detect_clips;

AudioPrint print_of(const QString& path, const PrintWindow& window) {
    const std::atomic<bool> cancel{false};
    DetectNote why;
    const std::optional<AudioPrint> p =
        fingerprint_file(test::real_ffmpeg(), path, window, cancel, why);
    EXPECT_TRUE(p.has_value()) << detect_note_text(why).toStdString();
    return p.value_or(AudioPrint{});
}

// Five seconds of shared sound is already a find: far less than the 18 s opening.
int points_for(const AudioPrint& p, double seconds) {
    return static_cast<int>(std::lround(seconds / p.step));
}

TEST(CutByPrint, TheRemovedOpeningIsAbsentFromTheOutputsSound) {
    // ep2: a cold open to 7.4 s, a silent black break, the opening from 8 to 26 s.
    const QString source = detect_clips().ep2;
    const AudioPrint reference = print_of(detect_clips().ep1, {0.0, test::OPENING_S});
    ASSERT_FALSE(reference.values.empty());

    const AudioPrint before = print_of(source, {0.0, 40.0});
    const std::optional<PrintRun> shared =
        shared_run(reference.values, before.values, points_for(before, 5.0));
    ASSERT_TRUE(shared.has_value()) << "the source's opening must be found, or the check is blind";

    QTemporaryDir dir;
    const QString out = QDir(dir.path()).filePath("ep2.mkv");
    BatchOptions o;
    o.encode.format = QStringLiteral("mkv");
    o.encode.own_cuts = FileCuts{Segment{8.0, 26.0}, std::nullopt};
    const EncodeResult r = run_encode({.input_path = source,
                                       .output_path = out,
                                       .options = o,
                                       .duration = test::EPISODE_S,
                                       .ffmpeg = test::real_ffmpeg()});
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
    EXPECT_NEAR(test::ffprobe(out).duration, test::EPISODE_S - 18.0, 0.2);

    const AudioPrint after = print_of(out, {0.0, test::EPISODE_S - 18.0});
    ASSERT_FALSE(after.values.empty());
    const std::optional<PrintRun> left =
        shared_run(reference.values, after.values, points_for(after, 5.0));
    EXPECT_FALSE(left.has_value()) << "the opening's sound is still in the output";

    // What came before and after the opening is still there, end to end: the cold open's sound
    // starts the output as it started the source.
    const AudioPrint cold_source = print_of(source, {0.0, 7.0});
    const AudioPrint cold_out = print_of(out, {0.0, 7.0});
    EXPECT_TRUE(shared_run(cold_source.values, cold_out.values, points_for(cold_out, 3.0)))
        << "the cold open was lost";
}

// Chapters keep the source's times, which a removed middle stretch would make wrong (every later
// one late, the last past the end): such an output has none.
TEST(CutByPrint, AMiddleCutLeavesNoChaptersWithStaleTimes) {
    const auto chapters = [](const QString& path) {
        QProcess p;
        p.start(test::real_ffprobe(), {"-v", "error", "-show_chapters", "-of", "csv=p=0", path});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    const QString source = detect_clips().chaptered;  // "Opening", "Part A", "Credits"
    ASSERT_FALSE(chapters(source).isEmpty());
    QTemporaryDir dir;
    const QString out = QDir(dir.path()).filePath("cut.mkv");
    BatchOptions o;
    o.encode.format = QStringLiteral("mkv");
    o.encode.own_cuts = FileCuts{Segment{16.0, 24.0}, std::nullopt};
    const EncodeResult r = run_encode({.input_path = source,
                                       .output_path = out,
                                       .options = o,
                                       .duration = 40.0,
                                       .ffmpeg = test::real_ffmpeg()});
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
    EXPECT_EQ(chapters(out), QString());
}

}  // namespace
}  // namespace torvix
