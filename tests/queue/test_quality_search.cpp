// The search for a file's CRF by quality, with the real ffmpeg on short generated clips: the
// full encode at the chosen CRF meets the target, the ends of the range when nothing or
// everything passes, the remembered choice, and a cancel that leaves no ffmpeg behind.
#include "core/av1.h"
#include "core/batch_options.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/probe.h"
#include "ffmpeg/quality_metric.h"
#include "ffmpeg/runner_helpers.h"
#include "ffmpeg/tool_child.h"
#include "queue/quality_search.h"
#include "support/failure_words.h"
#include "table/label_text.h"
#include "table/log_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>

namespace torvix {
namespace {

using test::real_ffmpeg;

// Three samples of 0.3 s in a 2 s clip, so that a probe has samples to split between children.
const SamplePolicy THREE_SAMPLES{.sample_seconds = 0.3,
                                 .min_samples = 3,
                                 .max_samples = 3,
                                 .seconds_per_sample = 100.0,
                                 .budget_from = 1e9,
                                 .budget_share = 1.0,
                                 .min_sample_seconds = 0.3,
                                 .lead_in = 0.0,
                                 .lead_out = 0.0};

// How many of the children encoded samples: they name an encoder and the probe's sample encodes
// (a span decode names no sample encode, a comparison or the packet listing no encoder).
int sample_encodes(const QList<QStringList>& commands) {
    return static_cast<int>(
        std::count_if(commands.begin(), commands.end(), [](const QStringList& a) {
            return a.contains(QStringLiteral("-c:v")) &&
                   std::any_of(a.begin(), a.end(),
                               [](const QString& s) { return s.contains("/quality_"); });
        }));
}

// A clip made once per test program from a lavfi source: 2 s at 25 fps, H.264 in mp4.
QString make_clip(const char* name, const char* source, int crf = 8) {
    static QTemporaryDir dir;
    const QString out = QDir(dir.path()).filePath(QString::fromLatin1(name) + ".mp4");
    EXPECT_EQ(
        test::run_program(real_ffmpeg(),
                          {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                           QString::fromLatin1(source), "-t", "2", "-c:v", "libx264", "-preset",
                           "ultrafast", "-crf", QString::number(crf), "-pix_fmt", "yuv420p", out}),
        0);
    return out;
}

const QString& moving_clip() {
    static const QString p = make_clip("moving", "testsrc2=size=320x240:rate=25");
    return p;
}
// Strong grain changing every frame: no CRF of the range brings SSIM near the source.
const QString& grain_clip() {
    static const QString p =
        make_clip("grain", "testsrc2=size=160x120:rate=25,noise=alls=40:allf=t+u");
    return p;
}
// One flat colour: every CRF reproduces it.
// Grainy camera footage as a phone stores it, once at a high rate and once compressed hard
// (smaller than a re-encode at a low CRF would be): 320x240, the grain new in every frame.
const QString& camera_clip() {
    static const QString p = make_clip(
        "camera", "testsrc2=size=320x240:rate=25,gblur=sigma=1.2,noise=alls=14:allf=t", 12);
    return p;
}
const QString& hard_camera_clip() {
    static const QString p = make_clip(
        "camera_hard", "testsrc2=size=320x240:rate=25,gblur=sigma=1.2,noise=alls=14:allf=t", 30);
    return p;
}
const QString& flat_clip() {
    static const QString p = make_clip("flat", "color=c=0x406080:size=160x120:rate=25");
    return p;
}

QualitySearchJob job_for(const QString& clip, QualityLevel level, const std::atomic<bool>& cancel) {
    QualitySearchJob j;
    j.ffmpeg = real_ffmpeg();
    j.input_path = clip;
    j.media = probe_media(clip, real_ffmpeg());
    j.options.encode.smart_mode = SmartMode::TargetQuality;
    j.options.encode.quality_level = level;
    j.cancel = &cancel;
    return j;
}

// The SSIM of a whole encode against its source.
double full_encode_ssim(const QString& clip, const BatchOptions& o, double duration) {
    QTemporaryDir dir;
    const QString out = dir.filePath("full" + output_ext(o));
    const EncodeResult r = run_encode({.input_path = clip,
                                       .output_path = out,
                                       .options = o,
                                       .duration = duration,
                                       .ffmpeg = real_ffmpeg()});
    EXPECT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
    QualityCompare c;
    c.source = clip;
    c.length = duration;
    c.encoded = out;
    c.picture_filter =
        picture_filter_of(build_args_with(clip, out, o, duration, real_ffmpeg(), HwChoice{}).cmd);
    const std::atomic<bool> never{false};
    const ToolChildRun run = run_tool_child(real_ffmpeg(), quality_compare_args(c), never);
    EXPECT_FALSE(run.failed) << failure_text(run.why).toStdString();
    return parse_ssim_stats(run.output).value_or(FrameScores{}).mean;
}

TEST(QualitySearch, TheFullEncodeAtTheChosenCrfMeetsTheTarget) {
    clear_quality_search_cache();
    const std::atomic<bool> cancel{false};
    QualitySearchJob j = job_for(moving_clip(), QualityLevel::Standard, cancel);
    QList<double> progress;
    QStringList log;
    j.progress = [&](double f) { progress << f; };
    j.log = [&](const LogEntry& e) { log << log_entry_text(e); };
    const QualitySearchOutcome out = run_quality_search(j);
    ASSERT_TRUE(out.choice) << test::words_of(out.error).toStdString();
    const QualityChoice& c = *out.choice;
    EXPECT_EQ(c.metric, QualityMetric::Ssim);
    EXPECT_DOUBLE_EQ(c.target, quality_target(QualityLevel::Standard, QualityMetric::Ssim));
    EXPECT_GE(c.probes, 1);
    EXPECT_LE(c.probes, 5);
    EXPECT_FALSE(c.unreachable);
    EXPECT_GE(c.score, c.target);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    EXPECT_TRUE(log.last().contains(QStringLiteral("CRF %1").arg(c.crf)))
        << log.last().toStdString();

    const BatchOptions chosen = with_crf(j.options, c.crf);
    const double full = full_encode_ssim(moving_clip(), chosen, j.media.duration);
    EXPECT_GE(full, c.target - 0.005) << "CRF " << c.crf;
    EXPECT_NEAR(full, c.score, 0.005);
    // One step up would have missed the target (the search found the edge, not any passing CRF).
    if (c.crf < CRF_MAX) {
        EXPECT_LT(full_encode_ssim(moving_clip(), with_crf(j.options, c.crf + 1), j.media.duration),
                  c.target + quality_tolerance(QualityMetric::Ssim) + 0.002);
    }

    // Asked again for the same file and options: the choice is remembered, nothing measured.
    const QualitySearchOutcome again = run_quality_search(j);
    ASSERT_TRUE(again.choice);
    EXPECT_EQ(again.choice->crf, c.crf);
    EXPECT_EQ(again.choice->probes, 0);
    // A higher level is a different search, and never ends on a higher CRF.
    const QualitySearchOutcome high =
        run_quality_search(job_for(moving_clip(), QualityLevel::High, cancel));
    ASSERT_TRUE(high.choice);
    EXPECT_GT(high.choice->probes, 0);
    EXPECT_LE(high.choice->crf, c.crf);
}

// The AV1 preset searches the same quality scale, each step its mapped SVT-AV1 CRF: the choice
// lies in the level's range, its samples were SVT-AV1's, and the whole AV1 encode at it meets the
// target as the samples said.
TEST(QualitySearch, Av1PicksACrfInItsRangeThatMeetsTheTarget) {
    clear_quality_search_cache();
    const std::atomic<bool> cancel{false};
    for (const char* format : {"mp4", "webm"}) {
        QualitySearchJob j = job_for(moving_clip(), QualityLevel::Standard, cancel);
        j.options.encode.preset = QStringLiteral("av1");
        j.options.encode.format = QString::fromLatin1(format);
        test::ChildPids children;
        const QualitySearchOutcome out = run_quality_search(j);
        ASSERT_TRUE(out.choice) << test::words_of(out.error).toStdString();
        const QualityChoice& c = *out.choice;
        RecordProperty(std::string("crf_") + format, c.crf);
        EXPECT_GE(c.crf, typical_crf(QualityLevel::Standard)) << format;
        EXPECT_LE(c.crf, CRF_MAX) << format;
        EXPECT_GE(c.probes, 1);
        EXPECT_GE(c.score, c.target) << format;
        EXPECT_NE(children.pid_with_argument(QStringLiteral("libsvtav1")), 0) << format;
        EXPECT_EQ(children.pid_with_argument(QStringLiteral("libx264")), 0) << format;

        const BatchOptions chosen = with_crf(j.options, c.crf);
        const QStringList cmd =
            build_args_with(moving_clip(), "out" + output_ext(chosen), chosen, 2.0, real_ffmpeg(),
                            HwChoice{})
                .cmd;
        const qsizetype at = cmd.indexOf(QStringLiteral("-crf"));
        ASSERT_GE(at, 0);
        const int svt_value = cmd.at(at + 1).toInt();
        EXPECT_GE(svt_value, svt_crf(typical_crf(QualityLevel::Standard))) << format;
        EXPECT_LE(svt_value, svt_crf(CRF_MAX)) << format;
        const double full = full_encode_ssim(moving_clip(), chosen, j.media.duration);
        EXPECT_GE(full, c.target - 0.005) << format << " CRF " << c.crf;
        EXPECT_NEAR(full, c.score, 0.005) << format;
        // The edge of the target, not any passing CRF: one step up misses it.
        if (c.crf < CRF_MAX) {
            EXPECT_LT(full_encode_ssim(moving_clip(), with_crf(j.options, c.crf + 1),
                                       j.media.duration),
                      c.target + quality_tolerance(QualityMetric::Ssim) + 0.002)
                << format;
        }
    }
}

TEST(QualitySearch, EndsOfTheRange) {
    clear_quality_search_cache();
    const std::atomic<bool> cancel{false};
    // Unreachable: the level's own CRF (the lowest it takes), flagged, not a failure.
    const QualitySearchOutcome grain =
        run_quality_search(job_for(grain_clip(), QualityLevel::High, cancel));
    ASSERT_TRUE(grain.choice) << test::words_of(grain.error).toStdString();
    EXPECT_EQ(grain.choice->crf, typical_crf(QualityLevel::High));
    EXPECT_TRUE(grain.choice->unreachable);
    EXPECT_LT(grain.choice->score, grain.choice->target);
    EXPECT_TRUE(quality_choice_text(*grain.choice).contains(QStringLiteral("未达到目标")));
    // Always above: the highest CRF, found without walking the range.
    const QualitySearchOutcome flat =
        run_quality_search(job_for(flat_clip(), QualityLevel::High, cancel));
    ASSERT_TRUE(flat.choice) << test::words_of(flat.error).toStdString();
    EXPECT_EQ(flat.choice->crf, CRF_MAX);
    EXPECT_FALSE(flat.choice->unreachable);
    EXPECT_LE(flat.choice->probes, 3);
}

// The whole encode of a clip at the options, in bytes.
qint64 encoded_size(const QString& clip, const BatchOptions& o) {
    QTemporaryDir dir;
    const QString out = dir.filePath("size" + output_ext(o));
    const EncodeResult r = run_encode({.input_path = clip,
                                       .output_path = out,
                                       .options = o,
                                       .duration = 2.0,
                                       .ffmpeg = real_ffmpeg()});
    EXPECT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
    return QFileInfo(out).size();
}

// On grain an SSIM target cannot reach, a level still keeps to the preset it names: "省空间" and
// "标准" never give a larger file than the default preset, "高" never one larger than the
// source, and the estimate the table shows comes from the very samples the search encoded.
TEST(QualitySearch, LevelsKeepToTheirPresetsOnACamerasGrain) {
    clear_quality_search_cache();
    const std::atomic<bool> cancel{false};
    const qint64 by_default_preset = encoded_size(camera_clip(), BatchOptions{});
    for (const QualityLevel level : {QualityLevel::Standard, QualityLevel::Compact}) {
        SCOPED_TRACE(quality_level_name(level).toStdString());
        const QualitySearchOutcome out = run_quality_search(job_for(camera_clip(), level, cancel));
        ASSERT_TRUE(out.choice) << test::words_of(out.error).toStdString();
        EXPECT_GE(out.choice->crf, typical_crf(level));
        EXPECT_LE(encoded_size(camera_clip(), with_crf(BatchOptions{}, out.choice->crf)),
                  by_default_preset);
    }

    const qint64 source = QFileInfo(hard_camera_clip()).size();
    QStringList log;
    QualitySearchJob high = job_for(hard_camera_clip(), QualityLevel::High, cancel);
    high.log = [&](const LogEntry& e) { log << log_entry_text(e); };
    const QualitySearchOutcome out = run_quality_search(high);
    ASSERT_TRUE(out.choice) << test::words_of(out.error).toStdString();
    const qint64 encoded =
        encoded_size(hard_camera_clip(), with_crf(high.options, out.choice->crf));
    EXPECT_LE(encoded, source) << "CRF " << out.choice->crf << "\n" << log.join('\n').toStdString();
    EXPECT_FALSE(log.filter(QStringLiteral("大于源文件")).isEmpty())
        << log.join('\n').toStdString();

    // The table's figure is the search's own: the encode's search then finds it remembered.
    std::optional<Failure> why;
    const auto measured = measure_quality_size(real_ffmpeg(), hard_camera_clip(), high.media,
                                               high.options, cancel, &why);
    ASSERT_TRUE(measured.has_value()) << test::words_of(why).toStdString();
    EXPECT_EQ(measured->total_bytes, out.estimated_bytes);
    EXPECT_NEAR(static_cast<double>(measured->total_bytes), static_cast<double>(encoded),
                encoded * 0.15);
    const QualitySearchOutcome again = run_quality_search(high);
    ASSERT_TRUE(again.choice);
    EXPECT_EQ(again.choice->probes, 0);
    EXPECT_EQ(again.choice->crf, out.choice->crf);
}

TEST(QualitySearch, CancelLeavesNoFfmpegAndNoSamples) {
    clear_quality_search_cache();
    std::atomic<bool> cancel{false};
    // The clip first: the fixture keeps its copies in a temporary folder of its own.
    const QualitySearchJob j = job_for(moving_clip(), QualityLevel::Standard, cancel);
    QTemporaryDir temp;
    const QByteArray old_tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    QualitySearchOutcome out;
    QList<qint64> pids;
    {
        test::ChildPids children;
        // Cancelled as the search's second child starts: the first sample's comparison, or its
        // encode when this ffmpeg's filter listing was not asked for yet.
        int started = 0;
        children.set_on_started([&] {
            if (++started == 2) {
                cancel.store(true);
            }
        });
        out = run_quality_search(j);
        pids = children.pids();
    }
    qputenv("TMPDIR", old_tmp);
    EXPECT_TRUE(out.cancelled);
    EXPECT_FALSE(out.choice);
    ASSERT_GE(pids.size(), 2);
    for (const qint64 pid : pids) {
        EXPECT_FALSE(test::process_exists(pid)) << pid;
    }
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// The samples of each probe split between three children give exactly what one child per step
// gives: every probe's score, hence the choice, its estimate and the number of probes.
TEST(QualitySearch, SideBySideChoosesWhatOneChildAtATimeChooses) {
    const std::atomic<bool> cancel{false};
    QualitySearchJob j = job_for(moving_clip(), QualityLevel::High, cancel);
    j.policy = THREE_SAMPLES;
    struct Run {
        QualitySearchOutcome out;
        QStringList log;
        int encodes = 0;
    };
    std::vector<Run> runs;
    for (const int workers : {1, 3}) {
        clear_quality_search_cache();
        j.workers = workers;
        Run run;
        j.log = [&](const LogEntry& e) { run.log << log_entry_text(e); };
        test::ChildPids children;
        run.out = run_quality_search(j);
        run.encodes = sample_encodes(children.arguments());
        ASSERT_TRUE(run.out.choice) << workers << test::words_of(run.out.error).toStdString();
        runs.push_back(run);
    }
    const QualityChoice& one = *runs[0].out.choice;
    const QualityChoice& three = *runs[1].out.choice;
    EXPECT_GE(one.probes, 2);
    EXPECT_EQ(three.crf, one.crf);
    EXPECT_EQ(three.score, one.score);
    EXPECT_EQ(three.probes, one.probes);
    EXPECT_EQ(three.unreachable, one.unreachable);
    EXPECT_EQ(runs[1].out.estimated_bytes, runs[0].out.estimated_bytes);
    EXPECT_EQ(runs[1].out.samples, 3);
    // Every CRF measured scored the same (the log names each with its score).
    EXPECT_EQ(runs[1].log, runs[0].log);
    // One encode per probe one at a time, one per sample side by side.
    EXPECT_EQ(runs[0].encodes, one.probes);
    EXPECT_EQ(runs[1].encodes, 3 * three.probes);
}

// A cancel while several children encode side by side ends every one of them, and the search
// says it was cancelled, with no failure and no samples left behind.
TEST(QualitySearch, CancelWhileChildrenRunSideBySide) {
    clear_quality_search_cache();
    std::atomic<bool> cancel{false};
    QualitySearchJob j = job_for(moving_clip(), QualityLevel::Standard, cancel);
    j.policy = THREE_SAMPLES;
    j.workers = 3;
    QTemporaryDir temp;
    const QByteArray old_tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    QualitySearchOutcome out;
    QList<qint64> pids;
    int encodes = 0;
    {
        test::ChildPids children;
        children.set_on_started([&] {
            if (sample_encodes(children.arguments()) >= 2) {
                cancel.store(true);
            }
        });
        out = run_quality_search(j);
        pids = children.pids();
        encodes = sample_encodes(children.arguments());
    }
    qputenv("TMPDIR", old_tmp);
    EXPECT_TRUE(out.cancelled);
    EXPECT_FALSE(out.choice);
    EXPECT_FALSE(out.error) << test::words_of(out.error).toStdString();
    EXPECT_GE(encodes, 2);
    EXPECT_LE(encodes, 3);
    for (const qint64 pid : pids) {
        EXPECT_FALSE(test::process_exists(pid)) << pid;
    }
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
}  // namespace torvix
