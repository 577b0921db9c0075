// Encodes held to a size on the real ffmpeg: two passes landing under the target for each
// software encoder (high-contrast cells among them, with no redo), the sound of an output a
// little over encoded again to make room, the redo of a second pass far over, the failure of one
// that cannot get under, the raised redo of one that fell well short (kept only when closer and
// not over, or brought under by its sound), and cancels in the first pass, in the raised redo and
// before the sound's encode. Nothing may be left of the pass statistics, whatever the name
// (brackets are no pattern).
#include "core/settings_store.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/runner_helpers.h"
#include "queue/target_encode.h"
#include "support/failure_words.h"
#include "support/options_doc.h"
#include "table/log_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace torvix {
namespace {

struct Outcome {
    TargetOutcome outcome;
    QList<double> progress;
    QStringList log;
    int children = 0;
    QStringList files;  // what the output's folder holds afterwards
};

class TargetEncodeTest : public ::testing::Test {
protected:
    TargetJob job(const char* patch, const QString& input, double duration) const {
        TargetJob j;
        j.options = options_from(deep_merge(default_settings(), Settings::parse(patch)));
        j.input_path = input;
        j.output_path =
            QDir(out_.path())
                .filePath(QStringLiteral(".视频 [1].torvix-part") + output_ext(j.options));
        j.duration = duration;
        j.ffmpeg = test::real_ffmpeg();
        j.vcodec = "h264";
        j.pix_fmt = "yuv420p";
        j.plan = plan_target(j.options, {QFileInfo(input).size(), duration, 320, 240, 25.0, true});
        EXPECT_FALSE(j.plan.refusal.has_value())
            << test::error_of(j.plan).value_or("").toStdString();
        return j;
    }
    // A plan that asks for three quarters of the rate the target allows: the second pass lands
    // well under the target.
    TargetJob short_of_target(
        const char* patch = R"({"smart":{"mode":"target_size","target_mb":0.1}})") const {
        TargetJob j = job(patch, test::clips().clip, 2.0);
        j.plan.video_bps = j.plan.video_bps * 3 / 4;
        return j;
    }
    Outcome run(TargetJob j) const {
        Outcome r;
        test::ChildPids children;
        j.progress = [&r](double f) { r.progress << f; };
        j.log = [&r](const LogEntry& e) { r.log << log_entry_text(e); };
        r.outcome = run_target_encode(j);
        r.children = static_cast<int>(children.pids().size());
        r.files = QDir(out_.path()).entryList(QDir::Files | QDir::Hidden);
        return r;
    }
    // The sizes in KB the log reports, in order: each second pass's output ("输出 … KB，目标"),
    // then what a raised redo made of it.
    static QList<long long> reported_kb(const QStringList& log) {
        static const QRegularExpression size(QStringLiteral("输出 (\\d+) KB"));
        QList<long long> sizes;
        for (const QString& line : log) {
            const QRegularExpressionMatch m = size.match(line);
            if (m.hasMatch() && !line.contains(QStringLiteral("比目标"))) {
                sizes << m.captured(1).toLongLong();
            }
        }
        return sizes;
    }
    static bool never_back(const QList<double>& p) {
        return std::is_sorted(p.begin(), p.end()) && (p.isEmpty() || p.last() <= 1.0);
    }

    QTemporaryDir out_;
};

struct CodecCase {
    const char* name;
    const char* patch;
};

class LandsUnder : public TargetEncodeTest, public ::testing::WithParamInterface<CodecCase> {};

TEST_P(LandsUnder, TwoPassesAndNoStatisticsLeft) {
    const TargetJob j = job(GetParam().patch, test::clips().clip, 2.0);
    const Outcome r = run(j);
    const EncodeResult& res = r.outcome.result;
    ASSERT_TRUE(res.ok) << test::error_of(res).value_or("").toStdString()
                        << r.log.join('\n').toStdString();
    ASSERT_TRUE(res.output_size.has_value());
    EXPECT_LE(*res.output_size, j.plan.target);
    // A clip this short and plain may undershoot the rate (measured: x265 and VP9 at 65-80 % of
    // the video rate),
    // but the rate is in charge, not the preset's quality (which makes 41 KB of it).
    EXPECT_GT(*res.output_size, j.plan.target * 0.6) << *res.output_size;
    EXPECT_GE(r.children, 2) << "a first pass and a second";
    // The bar runs across both passes without going back.
    EXPECT_TRUE(never_back(r.progress));
    EXPECT_TRUE(std::any_of(r.progress.begin(), r.progress.end(),
                            [](double f) { return f > 0 && f <= FIRST_PASS_SHARE; }));
    EXPECT_GT(r.progress.last(), 0.9);
    EXPECT_EQ(r.files, QStringList{QFileInfo(j.output_path).fileName()});
    const test::FileInfo probed = test::ffprobe(res.output_path);
    EXPECT_NEAR(probed.duration, 2.0, 0.15);
    EXPECT_TRUE(probed.first("audio").has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, LandsUnder,
    ::testing::Values(
        CodecCase{"x264", R"({"smart":{"mode":"target_size","target_mb":0.1}})"},
        CodecCase{"x265", R"({"smart":{"mode":"target_size","target_mb":0.1},"preset":"hevc"})"},
        CodecCase{"vp9", R"({"smart":{"mode":"target_size","target_mb":0.1},"format":"webm"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TargetEncodeTest, AnOvershootRedoesTheSecondPassAtALowerRate) {
    TargetJob j =
        job(R"({"smart":{"mode":"target_size","target_mb":0.1}})", test::clips().clip, 2.0);
    // A plan that asks for far too much: the first second pass lands over the target.
    j.plan.video_bps *= 3;
    const Outcome r = run(j);
    const EncodeResult& res = r.outcome.result;
    ASSERT_TRUE(res.ok) << test::error_of(res).value_or("").toStdString()
                        << r.log.join('\n').toStdString();
    EXPECT_LE(res.output_size.value_or(1LL << 40), j.plan.target);
    // Far over: the sound cannot make that much room, the picture is redone.
    EXPECT_TRUE(r.log.join('\n').contains("降低视频码率")) << r.log.join('\n').toStdString();
    EXPECT_FALSE(r.log.join('\n').contains("音频码率降到")) << r.log.join('\n').toStdString();
    EXPECT_GE(r.children, 3) << "the first pass is not run again";
    EXPECT_LE(r.children, 2 + TARGET_MAX_REDOS);
    EXPECT_TRUE(never_back(r.progress));
    EXPECT_EQ(r.files.size(), 1) << r.files.join(' ').toStdString();
}

// A target smaller than the clip's sound at 128 kb/s (a minute of it is 960,000 bytes): the sound
// is planned at a lower rate and the output lands under the target with sound.
TEST_F(TargetEncodeTest, ATargetSmallerThanTheSoundLowersItsRate) {
    const TargetJob j =
        job(R"({"smart":{"mode":"target_size","target_mb":0.5}})", test::clips().long_clip, 60.0);
    ASSERT_LT(j.plan.target, ENCODE_AUDIO_BPS / 8 * 60);
    ASSERT_GE(j.plan.audio_bps, TARGET_LOWEST_AUDIO_BPS);
    ASSERT_LT(j.plan.audio_bps, ENCODE_AUDIO_BPS);
    const Outcome r = run(j);
    const EncodeResult& res = r.outcome.result;
    ASSERT_TRUE(res.ok) << test::error_of(res).value_or("").toStdString()
                        << r.log.join('\n').toStdString();
    EXPECT_LE(res.output_size.value_or(1LL << 40), j.plan.target);
    EXPECT_TRUE(test::ffprobe(j.output_path).first("audio").has_value());
    EXPECT_TRUE(r.log.join('\n').contains(
        QStringLiteral("音频码率降到 %1 kbps").arg(j.plan.audio_bps / 1000)))
        << r.log.join('\n').toStdString();
}

TEST_F(TargetEncodeTest, StillOverAfterTheRedosFails) {
    TargetJob j =
        job(R"({"smart":{"mode":"target_size","target_mb":0.1}})", test::clips().clip, 2.0);
    // A margin that aims past the target every time.
    j.plan.video_bps *= 3;
    j.margin = -0.5;
    const Outcome r = run(j);
    EXPECT_FALSE(r.outcome.result.ok) << r.log.join('\n').toStdString();
    EXPECT_TRUE(r.outcome.over_target);
    EXPECT_TRUE(test::error_of(r.outcome.result).value_or("").contains("仍超过目标体积"));
    // Every picture encode, and before each redo of it the sound's tries to make the room.
    EXPECT_EQ(r.children, 2 + TARGET_MAX_REDOS + r.log.filter("音频码率降到").size())
        << r.log.join('\n').toStdString();
    EXPECT_EQ(r.log.filter("降低视频码率").size(), TARGET_MAX_REDOS);
    // The oversized output stays for the caller to delete; the statistics are gone.
    EXPECT_EQ(r.files, QStringList{QFileInfo(j.output_path).fileName()});
}

TEST_F(TargetEncodeTest, ACancelInTheFirstPassEndsItThere) {
    TargetJob j =
        job(R"({"smart":{"mode":"target_size","target_mb":2}})", test::clips().long_clip, 60.0);
    std::atomic_bool cancel{false};
    j.cancel = &cancel;
    Outcome r;
    {
        test::ChildPids children;
        // Cancelled as soon as the first pass's ffmpeg runs: not on its first progress report,
        // which a fast machine may only send once that pass is done.
        children.set_on_started([&] { cancel.store(true); });
        j.progress = [&](double f) { r.progress << f; };
        r.outcome = run_target_encode(j);
        r.children = static_cast<int>(children.pids().size());
    }
    EXPECT_TRUE(r.outcome.result.cancelled);
    EXPECT_EQ(r.children, 1);
    EXPECT_TRUE(r.progress.isEmpty() || r.progress.last() < FIRST_PASS_SHARE) << r.progress.last();
    EXPECT_TRUE(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A second pass that lands well under the target is redone once at a raised rate, statistics
// reused, and the redo, closer and not over, replaces it.
TEST_F(TargetEncodeTest, AShortfallRedoesTheSecondPassAtAHigherRate) {
    TargetJob j = short_of_target();
    const Outcome r = run(j);
    const EncodeResult& res = r.outcome.result;
    const std::string log = r.log.join('\n').toStdString();
    ASSERT_TRUE(res.ok) << test::error_of(res).value_or("").toStdString() << log;
    EXPECT_TRUE(r.log.join('\n').contains("提高视频码率")) << log;
    EXPECT_EQ(r.children, 3) << "the first pass is not run again" << log;
    const QList<long long> sizes = reported_kb(r.log);
    ASSERT_EQ(sizes.size(), 2) << log;
    EXPECT_LT(sizes[0] * 1024, j.plan.target * (1.0 - TARGET_CLOSE_ENOUGH)) << log;
    EXPECT_GT(sizes[1], sizes[0]) << log;
    ASSERT_TRUE(res.output_size.has_value());
    EXPECT_LE(*res.output_size, j.plan.target);
    EXPECT_EQ((*res.output_size + 1023) / 1024, sizes[1]);
    EXPECT_EQ(res.output_path, j.output_path);
    EXPECT_EQ(QFileInfo(j.output_path).size(), *res.output_size);
    EXPECT_EQ(r.files, QStringList{QFileInfo(j.output_path).fileName()});
    EXPECT_TRUE(never_back(r.progress));
    EXPECT_NEAR(test::ffprobe(j.output_path).duration, 2.0, 0.15);
}

// A raised redo that lands over the target where its sound cannot make the room (in MKV, whose
// AAC would start later with each encode) is thrown away: the earlier output, under the target,
// is the result, untouched.
TEST_F(TargetEncodeTest, AnOvershootingRaisedRedoKeepsTheEarlierOutput) {
    TargetJob j =
        short_of_target(R"({"smart":{"mode":"target_size","target_mb":0.1},"format":"mkv"})");
    // A margin that aims the raised redo far past the target.
    j.margin = -0.9;
    const Outcome r = run(j);
    const EncodeResult& res = r.outcome.result;
    const std::string log = r.log.join('\n').toStdString();
    ASSERT_TRUE(res.ok) << test::error_of(res).value_or("").toStdString() << log;
    EXPECT_TRUE(r.log.join('\n').contains("保留先前的输出")) << log;
    EXPECT_EQ(r.children, 3) << log;
    const QList<long long> sizes = reported_kb(r.log);
    ASSERT_EQ(sizes.size(), 2) << log;
    EXPECT_GT(sizes[1] * 1024, j.plan.target) << "the redo went over" << log;
    ASSERT_TRUE(res.output_size.has_value());
    EXPECT_EQ((*res.output_size + 1023) / 1024, sizes[0]);
    EXPECT_LE(*res.output_size, j.plan.target);
    EXPECT_EQ(QFileInfo(j.output_path).size(), *res.output_size);
    EXPECT_EQ(r.files, QStringList{QFileInfo(j.output_path).fileName()});
    EXPECT_NEAR(test::ffprobe(j.output_path).duration, 2.0, 0.15);
}

// A cancel during the raised redo cancels the encode; the redo's file and the statistics go,
// the earlier output is left for the caller to delete like any cancelled encode's.
TEST_F(TargetEncodeTest, ACancelInTheRaisedRedoEndsIt) {
    TargetJob j = short_of_target();
    std::atomic_bool cancel{false};
    j.cancel = &cancel;
    TargetOutcome outcome;
    int children = 0;
    {
        test::ChildPids pids;
        pids.set_on_started([&] {
            if (pids.pids().size() == 3) {
                cancel.store(true);
            }
        });
        outcome = run_target_encode(j);
        children = static_cast<int>(pids.pids().size());
    }
    EXPECT_TRUE(outcome.result.cancelled);
    EXPECT_FALSE(outcome.result.ok);
    EXPECT_EQ(children, 3);
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(j.output_path).fileName()});
}

// A cellular automaton's high-contrast cells, 640x360 for 6 s without sound, made here: x264's
// quick first pass, left as it is, misjudged such cells by nearly 40 % (measured: the second
// pass ended 38 % under its rate), which cost a whole redo of the second pass. Held to a target
// that gives the picture about 200 kb/s, the second pass lands close under it: the picture is
// encoded twice and no more.
// SVT-AV1 keeps its rate in one pass: no first pass and no statistics, and whatever it makes of
// the rate on a short clip, the output is never over the target (each redo lowers the rate).
struct Av1Case {
    const char* name;
    const char* source;  // lavfi graph of a 3 s 320x240 picture at 25 fps
    const char* patch;
};

void PrintTo(const Av1Case& c, std::ostream* os) {
    *os << c.name;
}

class Av1LandsUnder : public TargetEncodeTest, public ::testing::WithParamInterface<Av1Case> {
protected:
    QTemporaryDir sources_;
};

TEST_P(Av1LandsUnder, OnePassNeverOver) {
    const QString source = QDir(sources_.path()).filePath("source.mkv");
    ASSERT_EQ(test::run_program(test::real_ffmpeg(),
                                {"-y", "-v", "error", "-f", "lavfi", "-i", GetParam().source, "-f",
                                 "lavfi", "-i", "sine=frequency=440:duration=3", "-c:v", "libx264",
                                 "-crf", "14", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                                 source}),
              0);
    const TargetJob j = job(GetParam().patch, source, 3.0);
    const Outcome r = run(j);
    const EncodeResult& res = r.outcome.result;
    const std::string log = r.log.join('\n').toStdString();
    ASSERT_TRUE(res.ok) << test::error_of(res).value_or("").toStdString() << log;
    ASSERT_TRUE(res.output_size.has_value());
    EXPECT_LE(*res.output_size, j.plan.target) << log;
    EXPECT_FALSE(r.log.join('\n').contains(QStringLiteral("第一遍"))) << log;
    EXPECT_TRUE(never_back(r.progress));
    // Only the output is left: no statistics, no redo beside it.
    EXPECT_EQ(r.files, QStringList{QFileInfo(j.output_path).fileName()}) << log;
    const test::FileInfo probed = test::ffprobe(res.output_path);
    EXPECT_EQ(probed.first("video")->codec, "av1");
    EXPECT_NEAR(probed.duration, 3.0, 0.15);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, Av1LandsUnder,
    ::testing::Values(
        Av1Case{"pattern_mp4", "testsrc2=size=320x240:rate=25:duration=3",
                R"({"preset":"av1","smart":{"mode":"target_size","target_mb":0.12}})"},
        Av1Case{"grain_mkv",
                "testsrc2=size=320x240:rate=25:duration=3,noise=alls=14:allf=t",
                R"({"preset":"av1","format":"mkv","smart":{"mode":"target_size","target_mb":0.2}})"},
        Av1Case{"fractal_webm", "mandelbrot=size=320x240:rate=25,trim=duration=3",
                R"({"preset":"av1","format":"webm","smart":{"mode":"target_size","target_mb":0.1}})"},
        Av1Case{"cells_mp4", "cellauto=rule=110:seed=7:size=320x240:rate=25,trim=duration=3",
                R"({"preset":"av1","smart":{"mode":"target_size","target_mb":0.15}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TargetEncodeTest, CellsLandCloseUnderTheTargetWithoutARedo) {
    const QString cells = QDir(out_.path()).filePath("cells.mp4");
    ASSERT_EQ(
        test::run_program(test::real_ffmpeg(),
                          {"-y", "-v", "error", "-f", "lavfi", "-t", "6", "-i",
                           "cellauto=rule=110:seed=7:size=640x360:rate=30", "-c:v", "libx264",
                           "-preset", "ultrafast", "-crf", "12", "-pix_fmt", "yuv420p", cells}),
        0);
    TargetJob j = job(R"({"smart":{"mode":"target_size","target_mb":0.145}})", cells, 6.0);
    j.plan = plan_target(j.options, {QFileInfo(cells).size(), 6.0, 640, 360, 30.0, false});
    ASSERT_FALSE(j.plan.refusal.has_value());
    const Outcome r = run(j);
    const EncodeResult& res = r.outcome.result;
    const std::string log = r.log.join('\n').toStdString();
    ASSERT_TRUE(res.ok) << test::error_of(res).value_or("").toStdString() << log;
    EXPECT_FALSE(r.log.join('\n').contains("视频码率到")) << "a redo of the picture" << log;
    EXPECT_EQ(r.children, 2) << log;
    ASSERT_TRUE(res.output_size.has_value());
    EXPECT_LE(*res.output_size, j.plan.target) << log;
    EXPECT_GE(*res.output_size, j.plan.target * (1.0 - TARGET_CLOSE_ENOUGH)) << log;
}

// A file's video packets as ffmpeg lists them (copied, not decoded): sizes, times and checksums.
QByteArray video_packets(const QString& path) {
    QProcess p;
    p.start(test::real_ffmpeg(),
            {"-v", "error", "-i", path, "-map", "0:v", "-c", "copy", "-f", "framecrc", "-"});
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

// An output a little over the target keeps its picture: only its sound is encoded again, at a
// lower rate, and it lands under the target with the same video packets, length and file time.
// A cancel before that encode starts ends the encode with nothing of it left.
TEST_F(TargetEncodeTest, ALittleOverTheTargetTheSoundMakesRoom) {
    TargetJob j =
        job(R"({"smart":{"mode":"target_size","target_mb":0.1}})", test::clips().clip, 2.0);
    // What the two passes make of the clip at the plan's rate (x264 makes the same bytes again),
    // so that a target just under it can be set.
    QTemporaryDir first_dir;
    const QString first = first_dir.filePath("first.mp4");
    RateControl rate{j.plan.video_bps, 1, pass_log_prefix(first), j.plan.seconds * j.plan.fps,
                     j.plan.seconds};
    ASSERT_TRUE(run_encode({.input_path = j.input_path,
                            .output_path = first,
                            .options = j.options,
                            .duration = 2.0,
                            .ffmpeg = j.ffmpeg,
                            .vcodec = j.vcodec,
                            .pix_fmt = j.pix_fmt,
                            .rate = rate})
                    .ok);
    rate.pass = 2;
    const EncodeResult two = run_encode({.input_path = j.input_path,
                                         .output_path = first,
                                         .options = j.options,
                                         .duration = 2.0,
                                         .ffmpeg = j.ffmpeg,
                                         .vcodec = j.vcodec,
                                         .pix_fmt = j.pix_fmt,
                                         .rate = rate});
    ASSERT_TRUE(two.ok) << test::error_of(two).value_or("").toStdString();
    j.plan.target = two.output_size.value_or(0) - 3000;

    const Outcome r = run(j);
    const EncodeResult& res = r.outcome.result;
    const std::string log = r.log.join('\n').toStdString();
    ASSERT_TRUE(res.ok) << test::error_of(res).value_or("").toStdString() << log;
    EXPECT_TRUE(r.log.join('\n').contains("音频码率降到")) << log;
    EXPECT_FALSE(r.log.join('\n').contains("重做")) << log;
    EXPECT_EQ(r.children, 3) << "two passes and the sound" << log;
    ASSERT_TRUE(res.output_size.has_value());
    EXPECT_EQ(QFileInfo(j.output_path).size(), *res.output_size);
    EXPECT_LE(*res.output_size, j.plan.target);
    EXPECT_GE(*res.output_size, j.plan.target * (1.0 - TARGET_CLOSE_ENOUGH));
    EXPECT_EQ(r.files, QStringList{QFileInfo(j.output_path).fileName()});
    EXPECT_EQ(video_packets(j.output_path), video_packets(first));
    const test::FileInfo probed = test::ffprobe(j.output_path);
    EXPECT_NEAR(probed.duration, test::ffprobe(first).duration, 0.01);
    EXPECT_TRUE(probed.first("audio").has_value());
    EXPECT_EQ(QFileInfo(j.output_path).lastModified().toSecsSinceEpoch(),
              QFileInfo(j.input_path).lastModified().toSecsSinceEpoch());

    QFile::remove(j.output_path);
    std::atomic_bool cancel{false};
    j.cancel = &cancel;
    TargetOutcome cancelled;
    int children = 0;
    {
        test::ChildPids pids;
        j.log = [&cancel](const LogEntry& line_entry) {
            const QString line = log_entry_text(line_entry);
            if (line.contains("音频码率降到")) {
                cancel.store(true);
            }
        };
        cancelled = run_target_encode(j);
        children = static_cast<int>(pids.pids().size());
    }
    EXPECT_TRUE(cancelled.result.cancelled);
    EXPECT_EQ(children, 2);
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(j.output_path).fileName()});
}

// A raised redo that lands a little over the target keeps its picture when its sound can make
// the room, as a second pass does: the redo, brought under, replaces the earlier, shorter output.
TEST_F(TargetEncodeTest, ARaisedRedoALittleOverHasItsSoundMakeTheRoom) {
    // A margin that aims the raised redo past any target: it asks for the most a redo may (twice
    // the first rate), so its size does not depend on the target. A run under a roomy target
    // learns that size exactly (x264 repeats itself); the real run's target is 2,000 B under it.
    TargetJob j = short_of_target();
    j.margin = -0.9;
    j.plan.target *= 3;
    const Outcome roomy = run(j);
    ASSERT_TRUE(roomy.outcome.result.ok) << roomy.log.join('\n').toStdString();
    ASSERT_TRUE(roomy.log.join('\n').contains("提高视频码率"))
        << roomy.log.join('\n').toStdString();
    const long long redo_size = roomy.outcome.result.output_size.value_or(0);
    const QByteArray redo_packets = video_packets(j.output_path);
    ASSERT_FALSE(redo_packets.isEmpty());

    j.plan.target = redo_size - 2000;
    const Outcome r = run(j);
    const EncodeResult& res = r.outcome.result;
    const std::string log = r.log.join('\n').toStdString();
    ASSERT_TRUE(res.ok) << test::error_of(res).value_or("").toStdString() << log;
    EXPECT_TRUE(r.log.join('\n').contains("提高视频码率")) << log;
    EXPECT_TRUE(r.log.join('\n').contains("音频码率降到")) << log;
    EXPECT_FALSE(r.log.join('\n').contains("保留先前的输出")) << log;
    EXPECT_EQ(r.children, 3 + r.log.filter("音频码率降到").size()) << log;
    ASSERT_TRUE(res.output_size.has_value());
    EXPECT_LE(*res.output_size, j.plan.target);
    const QList<long long> sizes = reported_kb(r.log);
    ASSERT_FALSE(sizes.isEmpty()) << log;
    EXPECT_GT((*res.output_size + 1023) / 1024, sizes[0]) << "closer than the first" << log;
    EXPECT_EQ(res.output_path, j.output_path);
    EXPECT_EQ(QFileInfo(j.output_path).size(), *res.output_size);
    // The redo's picture, bit for bit; nothing beside the output.
    EXPECT_EQ(video_packets(j.output_path), redo_packets);
    EXPECT_EQ(r.files, QStringList{QFileInfo(j.output_path).fileName()});
}

// What ffprobe says of a file's first video stream's pixel format.
QString pixel_format(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "stream=pix_fmt", "-of", "csv=p=0", path});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Outputs held to a size keep what the preset's encode keeps of a phone's clip: each frame's
// own time (a variable rate stays variable), the date it was filmed and the file's time, the
// upright picture of a clip filmed upright, and the 8-bit 4:2:0 every device plays.
TEST_F(TargetEncodeTest, PhoneClipsKeepTimesDatesUprightPictureAndPixelFormat) {
    // The size-rule clips are silent, 1 s at 5 fps; each is held to 90 % of its own size.
    const auto silent_job = [this](const QString& input, int w, int h) {
        TargetJob j;
        j.options = options_from(
            deep_merge(default_settings(),
                       Settings::parse(R"({"smart":{"mode":"target_size","target_unit":"percent",
                                "target_percent":90}})")));
        j.input_path = input;
        j.output_path = QDir(out_.path()).filePath(QFileInfo(input).baseName() + ".part.mp4");
        j.duration = 1.0;
        j.ffmpeg = test::real_ffmpeg();
        j.vcodec = "h264";
        j.plan = plan_target(j.options, {QFileInfo(input).size(), 1.0, w, h, 5.0, false});
        return j;
    };
    {
        // Held to 90 % of its own size, the phone's clip has no room for sound at the encode's
        // rate: muted.
        TargetJob j = silent_job(test::phone_clip(), 320, 240);
        j.options.encode.mute = true;
        j.duration = 2.0;
        j.plan =
            plan_target(j.options, {QFileInfo(j.input_path).size(), 2.0, 320, 240, 30.0, true});
        ASSERT_FALSE(j.plan.refusal.has_value()) << test::error_of(j.plan)->toStdString();
        const Outcome r = run(j);
        ASSERT_TRUE(r.outcome.result.ok) << r.log.join('\n').toStdString();
        const QList<double> in = test::frame_times(test::phone_clip());
        const QList<double> out = test::frame_times(j.output_path);
        ASSERT_EQ(out.size(), in.size());
        for (qsizetype i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i] - out[0], in[i] - in[0], 0.02) << "frame " << i;
        }
        EXPECT_EQ(test::format_tags(j.output_path).value("creation_time"),
                  test::PHONE_CREATION_TIME);
        EXPECT_EQ(QFileInfo(j.output_path).lastModified().toSecsSinceEpoch(), test::PHONE_MTIME);
    }
    {
        const TargetJob j = silent_job(test::size_clips().portrait, 540, 960);
        ASSERT_FALSE(j.plan.refusal.has_value()) << test::error_of(j.plan)->toStdString();
        const Outcome r = run(j);
        ASSERT_TRUE(r.outcome.result.ok) << r.log.join('\n').toStdString();
        EXPECT_LE(r.outcome.result.output_size.value_or(1LL << 40), j.plan.target);
        const auto video = test::ffprobe(j.output_path).first("video");
        ASSERT_TRUE(video.has_value());
        EXPECT_EQ(video->width, 540);
        EXPECT_EQ(video->height, 960);
        EXPECT_EQ(video->rotation, QString());
    }
    {
        TargetJob j = silent_job(test::size_clips().ten_bit, 320, 180);
        j.pix_fmt = "yuv420p10le";
        ASSERT_FALSE(j.plan.refusal.has_value()) << test::error_of(j.plan)->toStdString();
        const Outcome r = run(j);
        ASSERT_TRUE(r.outcome.result.ok) << r.log.join('\n').toStdString();
        EXPECT_LE(r.outcome.result.output_size.value_or(1LL << 40), j.plan.target);
        EXPECT_EQ(pixel_format(j.output_path), QStringLiteral("yuv420p"));
    }
}

}  // namespace
}  // namespace torvix
