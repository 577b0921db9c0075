// The search for a file's CRF by quality, with the real ffmpeg on short generated clips: the
// full encode at the chosen CRF meets the target, the ends of the range when nothing or
// everything passes, the remembered choice, and a cancel that leaves no ffmpeg behind.
#include "core/batch_options.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/probe.h"
#include "ffmpeg/quality_metric.h"
#include "ffmpeg/runner_helpers.h"
#include "ffmpeg/tool_child.h"
#include "queue/quality_search.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <atomic>

namespace torvix {
namespace {

using test::real_ffmpeg;

// A clip made once per test program from a lavfi source: 2 s at 25 fps, H.264 in mp4.
QString make_clip(const char* name, const char* source) {
    static QTemporaryDir dir;
    const QString out = QDir(dir.path()).filePath(QString::fromLatin1(name) + ".mp4");
    EXPECT_EQ(test::run_program(real_ffmpeg(),
                                {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                 QString::fromLatin1(source), "-t", "2", "-c:v", "libx264",
                                 "-preset", "ultrafast", "-crf", "8", "-pix_fmt", "yuv420p", out}),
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
const QString& flat_clip() {
    static const QString p = make_clip("flat", "color=c=0x406080:size=160x120:rate=25");
    return p;
}

QualitySearchJob job_for(const QString& clip, QualityLevel level, const std::atomic<bool>& cancel) {
    QualitySearchJob j;
    j.ffmpeg = real_ffmpeg();
    j.input_path = clip;
    j.media = probe_media(clip, real_ffmpeg());
    j.options.smart_mode = SmartMode::TargetQuality;
    j.options.quality_level = level;
    j.cancel = &cancel;
    return j;
}

// The SSIM of a whole encode against its source.
double full_encode_ssim(const QString& clip, const BatchOptions& o, double duration) {
    QTemporaryDir dir;
    const QString out = dir.filePath("full" + output_ext(o));
    const EncodeResult r = run_encode(clip, out, o, duration, {}, {}, real_ffmpeg());
    EXPECT_TRUE(r.ok) << r.error.value_or("").toStdString();
    QualityCompare c;
    c.source = clip;
    c.length = duration;
    c.encoded = out;
    c.picture_filter =
        picture_filter_of(build_args_with(clip, out, o, duration, real_ffmpeg(), HwChoice{}).cmd);
    const std::atomic<bool> never{false};
    const ToolChildRun run = run_tool_child(real_ffmpeg(), quality_compare_args(c), never);
    EXPECT_FALSE(run.failed) << run.why.toStdString();
    return parse_ssim_stats(run.output).value_or(FrameScores{}).mean;
}

TEST(QualitySearch, TheFullEncodeAtTheChosenCrfMeetsTheTarget) {
    clear_quality_search_cache();
    const std::atomic<bool> cancel{false};
    QualitySearchJob j = job_for(moving_clip(), QualityLevel::Standard, cancel);
    QList<double> progress;
    QStringList log;
    j.progress = [&](double f) { progress << f; };
    j.log = [&](const QString& line) { log << line; };
    const QualitySearchOutcome out = run_quality_search(j);
    ASSERT_TRUE(out.choice) << out.error.toStdString();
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

TEST(QualitySearch, EndsOfTheRange) {
    clear_quality_search_cache();
    const std::atomic<bool> cancel{false};
    // Unreachable: the lowest CRF, flagged, not a failure.
    const QualitySearchOutcome grain =
        run_quality_search(job_for(grain_clip(), QualityLevel::High, cancel));
    ASSERT_TRUE(grain.choice) << grain.error.toStdString();
    EXPECT_EQ(grain.choice->crf, CRF_MIN);
    EXPECT_TRUE(grain.choice->unreachable);
    EXPECT_LT(grain.choice->score, grain.choice->target);
    EXPECT_TRUE(quality_choice_text(*grain.choice).contains(QStringLiteral("未达到目标")));
    // Always above: the highest CRF, found without walking the range.
    const QualitySearchOutcome flat =
        run_quality_search(job_for(flat_clip(), QualityLevel::High, cancel));
    ASSERT_TRUE(flat.choice) << flat.error.toStdString();
    EXPECT_EQ(flat.choice->crf, CRF_MAX);
    EXPECT_FALSE(flat.choice->unreachable);
    EXPECT_LE(flat.choice->probes, 3);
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

}  // namespace
}  // namespace torvix
