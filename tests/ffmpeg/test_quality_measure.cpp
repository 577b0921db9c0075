// Measuring picture quality against the source: the comparison's command lines, the metric an
// ffmpeg offers, the frame pairing across containers and the score of a sample encode.
#include "core/batch_options.h"
#include "core/file_cuts.h"
#include "core/sample_plan.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/probe.h"
#include "ffmpeg/quality_measure.h"
#include "ffmpeg/quality_metric.h"
#include "ffmpeg/quality_sample_args.h"
#include "ffmpeg/runner_helpers.h"
#include "ffmpeg/tool_child.h"
#include "support/failure_words.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>

namespace torvix {
namespace {

using test::fake_vmaf_ffmpeg;
using test::real_ffmpeg;

// 2 s of moving shapes at 25 fps, 320x240, H.264 in mp4: every frame differs from its
// neighbours, so a comparison that pairs the wrong frames shows it. Made once per test program.
const QString& moving_clip() {
    static const QString path = [] {
        static QTemporaryDir dir;
        const QString out = QDir(dir.path()).filePath("moving.mp4");
        EXPECT_EQ(
            test::run_program(real_ffmpeg(),
                              {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                               "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "libx264",
                               "-preset", "ultrafast", "-pix_fmt", "yuv420p", out}),
            0);
        return out;
    }();
    return path;
}

std::optional<double> ssim_of(const QualityCompare& c) {
    const std::atomic<bool> never{false};
    const ToolChildRun run = run_tool_child(real_ffmpeg(), quality_compare_args(c), never);
    EXPECT_FALSE(run.failed) << failure_text(run.why).toStdString();
    const auto frames = parse_ssim_stats(run.output);
    return frames ? std::optional<double>(frames->mean) : std::nullopt;
}

// An mp4 source, a sample from 0.5 s into it written as Matroska (whose first frame's time is
// not 0): with both streams renumbered from zero each frame meets its own source frame; without,
// they are a frame apart.
// The quality samples: about 1 % of a long file, compared as they stand (no lead-in or lead-out
// taken from that budget), and never inside an opening taken out of the middle.
TEST(QualityMeasure, SamplesTakeTheirBudgetAndStayInTheKeptStretches) {
    BatchOptions o;
    SamplePlan plan = plan_samples(kept_spans(o, 1200.0), QUALITY_SAMPLES);
    ASSERT_EQ(plan.spans.size(), 10u);
    EXPECT_NEAR(plan.spans.front().length, 1.2, 1e-9);

    o.encode.own_cuts = FileCuts{Segment{120.0, 210.0}, std::nullopt};
    plan = plan_samples(kept_spans(o, 1320.0), QUALITY_SAMPLES);
    ASSERT_FALSE(plan.spans.empty());
    double weights = 0.0;
    for (const SampleSpan& s : plan.spans) {
        EXPECT_TRUE(s.start + s.length <= 120.0 || s.start >= 210.0) << s.start;
        weights += s.weight;
    }
    EXPECT_NEAR(weights, 1230.0, 1e-6);
}

TEST(QualityMeasure, FramesArePairedAcrossContainersAndOffsets) {
    QTemporaryDir dir;
    BatchOptions o = with_crf(BatchOptions{}, CRF_MIN);
    o.encode.format = QStringLiteral("mkv");
    const QString sample = dir.filePath("sample.mkv");
    const BuildResult b =
        build_sample_args(moving_clip(), sample, o, {0.5, 1.0}, real_ffmpeg(), HwChoice{});
    ASSERT_EQ(test::run_program(b.cmd.first(), b.cmd.mid(1)), 0);

    QualityCompare c;
    c.source = moving_clip();
    c.start = 0.5;
    c.length = 1.0;
    c.encoded = sample;
    c.picture_filter = picture_filter_of(b.cmd);
    const auto aligned = ssim_of(c);
    c.renumber = false;
    const auto shifted = ssim_of(c);
    ASSERT_TRUE(aligned && shifted);
    // Measured: 0.996 aligned, 0.907 a frame apart.
    EXPECT_GT(*aligned, 0.98);
    EXPECT_LT(*shifted, *aligned - 0.03);
}

TEST(QualityMeasure, ComparisonCommandLines) {
    QualityCompare c;
    c.source = QStringLiteral("/v/in 1.mp4");
    c.start = 12.5;
    c.length = 1.25;
    c.encoded = QStringLiteral("/t/quality_0.mkv");
    c.picture_filter = QStringLiteral("scale=-2:720");
    const QStringList ssim = quality_compare_args(c);
    EXPECT_EQ(ssim.mid(ssim.indexOf("-ss"), 8),
              (QStringList{"-ss", "12.500", "-t", "1.250", "-i", "/v/in 1.mp4", "-i",
                           "/t/quality_0.mkv"}));
    const QString graph = ssim.at(ssim.indexOf("-filter_complex") + 1);
    EXPECT_EQ(graph,
              "[0:v]scale=-2:720,setpts=PTS-STARTPTS,format=yuv420p[ref];"
              "[1:v]setpts=PTS-STARTPTS,format=yuv420p[dist];"
              "[dist][ref]ssim=stats_file=-:shortest=1");
    EXPECT_EQ(ssim.mid(ssim.size() - 3), (QStringList{"-f", "null", "-"}));

    c.metric = QualityMetric::Vmaf;
    c.picture_filter.clear();
    const QStringList vmaf = quality_compare_args(c);
    EXPECT_EQ(vmaf.at(vmaf.indexOf("-filter_complex") + 1),
              "[0:v]setpts=PTS-STARTPTS,format=yuv420p[ref];"
              "[1:v]setpts=PTS-STARTPTS,format=yuv420p[dist];"
              "[dist][ref]libvmaf=shortest=1");
    // libvmaf prints its mean at the info level.
    EXPECT_EQ(vmaf.at(vmaf.indexOf("-loglevel") + 1), "info");
}

TEST(QualityMeasure, SourceSideFilterOfAnEncode) {
    EXPECT_EQ(picture_filter_of({"ffmpeg", "-i", "a.mp4", "-c:v", "libx264", "out.mp4"}), "");
    EXPECT_EQ(picture_filter_of({"ffmpeg", "-vf", "crop=trunc(iw/2)*2:trunc(ih/2)*2", "o.mp4"}),
              "crop=trunc(iw/2)*2:trunc(ih/2)*2");
    // A GPU scale is done in software on the source side, to the same size.
    EXPECT_EQ(picture_filter_of({"ffmpeg", "-vf",
                                 "scale_cuda=w=1280:h=-2:format=yuv420p,hwdownload,format=yuv420p",
                                 "o.mp4"}),
              "scale=w=1280:h=-2");
}

TEST(QualityMeasure, ScoresAreAveragedLinearly) {
    // Two frames: 0.90 (10.0 dB) and 0.99 (20.0 dB). The linear mean is 0.945; a mean of the
    // decibels would be 15 dB, which is 0.968.
    const auto s = parse_ssim_stats(
        "n:1 Y:0.900000 U:0.900000 V:0.900000 All:0.900000 (10.000000)\n"
        "n:2 Y:0.990000 U:0.990000 V:0.990000 All:0.990000 (20.000000)\n");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->frames, 2);
    EXPECT_NEAR(s->mean, 0.945, 1e-9);
    EXPECT_FALSE(parse_ssim_stats("nothing here\n"));

    EXPECT_DOUBLE_EQ(
        parse_vmaf_score({"[Parsed_libvmaf_2 @ 0x55] VMAF score: 93.412", "other"}).value_or(0),
        93.412);
    EXPECT_FALSE(parse_vmaf_score({"[Parsed_ssim_2 @ 0x55] SSIM Y:0.99"}));
}

TEST(QualityMeasure, MetricFollowsTheFilterListingOncePerFfmpeg) {
    EXPECT_TRUE(lists_libvmaf(" ... libvmaf           VV->V      Calculate the VMAF."));
    EXPECT_FALSE(lists_libvmaf(" ... vmafmotion        V->V       Calculate the VMAF Motion."));
    EXPECT_FALSE(lists_libvmaf(" TS. ssim              VV->V      Calculate the SSIM."));

    // Debian's ffmpeg has no libvmaf.
    EXPECT_EQ(quality_metric_for(real_ffmpeg()), QualityMetric::Ssim);

    QTemporaryDir dir;
    const QString log = dir.filePath("calls.log");
    qputenv("FAKE_VMAF_LOG", log.toUtf8());
    EXPECT_EQ(quality_metric_for(fake_vmaf_ffmpeg()), QualityMetric::Vmaf);
    EXPECT_EQ(quality_metric_for(fake_vmaf_ffmpeg()), QualityMetric::Vmaf);
    qunsetenv("FAKE_VMAF_LOG");
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    EXPECT_EQ(calls.readAll(), "-hide_banner -filters\n") << "asked once, then remembered";
}

// The samples' score falls as the CRF rises and stays a linear SSIM; a file too short to sample
// is measured whole.
TEST(QualityMeasure, SampleScoreFallsWithTheCrf) {
    QTemporaryDir dir;
    QualityProbeJob job;
    job.ffmpeg = real_ffmpeg();
    job.input_path = moving_clip();
    job.media = probe_media(moving_clip(), real_ffmpeg());
    job.work_dir = dir.path();
    const std::atomic<bool> cancel{false};
    job.cancel = &cancel;
    std::optional<Failure> error;
    const auto best = measure_quality(job, CRF_MIN, &error);
    ASSERT_TRUE(best) << test::words_of(error).toStdString();
    const auto worst = measure_quality(job, CRF_MAX, &error);
    ASSERT_TRUE(worst) << test::words_of(error).toStdString();
    EXPECT_GT(*best, 0.98);
    EXPECT_LE(*best, 1.0);
    EXPECT_LT(*worst, *best - 0.01);
    EXPECT_GT(*worst, 0.5);

    // A fast cut is no re-encode: nothing to measure.
    job.options.encode.compress = false;
    job.options.encode.trim = true;
    EXPECT_FALSE(measure_quality(job, 26, &error));
    EXPECT_TRUE(test::words_of(error).contains(QStringLiteral("重新编码")))
        << test::words_of(error).toStdString();
}

// Three samples of 0.3 s in the 2 s clip, compared as they stand.
const SamplePolicy THREE_SAMPLES{.sample_seconds = 0.3,
                                 .min_samples = 3,
                                 .max_samples = 3,
                                 .seconds_per_sample = 100.0,
                                 .budget_from = 1e9,
                                 .budget_share = 1.0,
                                 .min_sample_seconds = 0.3,
                                 .lead_in = 0.0,
                                 .lead_out = 0.0};

QualityProbeJob three_sample_job(const QString& work_dir, const std::atomic<bool>& cancel) {
    QualityProbeJob job;
    job.ffmpeg = real_ffmpeg();
    job.input_path = moving_clip();
    job.media = probe_media(moving_clip(), real_ffmpeg());
    job.policy = THREE_SAMPLES;
    job.work_dir = work_dir;
    job.cancel = &cancel;
    // A picture filter, so that the source side of each comparison must be scaled as well.
    job.options.encode.resize = true;
    job.options.encode.resolution = ResolutionChoice::CustomWidth;
    job.options.encode.custom_px = 160;
    return job;
}

// One ffmpeg encoding every sample and one comparing them all give each sample the score a
// child per sample gives, whether the probe reads the source or the spans decoded once.
TEST(QualityMeasure, OneChildPerProbeScoresEachSampleAsOnePerSample) {
    QTemporaryDir dir;
    const std::atomic<bool> cancel{false};
    const QualityProbeJob job = three_sample_job(dir.path(), cancel);
    constexpr int CRF = 30;
    const std::vector<QualitySample> on_source = source_samples(job);
    ASSERT_EQ(on_source.size(), 3u);

    std::vector<double> one_by_one;
    for (std::size_t i = 0; i < on_source.size(); ++i) {
        const QualitySample& s = on_source[i];
        const QString sample = QDir(dir.path()).filePath(QStringLiteral("alone_%1.mp4").arg(i));
        const BuildResult b = build_sample_args(moving_clip(), sample, with_crf(job.options, CRF),
                                                {s.start, s.length}, real_ffmpeg(), HwChoice{});
        ASSERT_EQ(test::run_program(b.cmd.first(), b.cmd.mid(1)), 0);
        QualityCompare c;
        c.source = moving_clip();
        c.start = s.start;
        c.length = s.length;
        c.encoded = sample;
        c.picture_filter = picture_filter_of(b.cmd);
        ASSERT_FALSE(c.picture_filter.isEmpty());
        const auto score = ssim_of(c);
        ASSERT_TRUE(score);
        one_by_one.push_back(*score);
    }
    // The samples differ from each other, so a score given to the wrong sample shows.
    EXPECT_GT(std::abs(one_by_one[0] - one_by_one[1]) + std::abs(one_by_one[1] - one_by_one[2]),
              0.002);

    std::optional<Failure> error;
    QualityProbeJob large = job;
    // Told the picture is 2000x1500 at 100 fps: the spans are kept in FFV1, and the samples are
    // split between two children of each kind.
    large.media.width = 2000;
    large.media.height = 1500;
    large.media.fps = 100.0;
    QTemporaryDir large_dir;
    large.work_dir = large_dir.path();
    std::vector<std::vector<QualitySample>> sets;
    for (const QualityProbeJob* j : std::initializer_list<const QualityProbeJob*>{&job, &large}) {
        const auto prepared = prepare_quality_samples(*j, &error);
        ASSERT_TRUE(prepared) << test::words_of(error).toStdString();
        ASSERT_EQ(prepared->size(), on_source.size());
        for (std::size_t i = 0; i < prepared->size(); ++i) {
            const QualitySample& p = (*prepared)[i];
            EXPECT_TRUE(p.path.startsWith(QDir(j->work_dir).absolutePath()))
                << p.path.toStdString();
            EXPECT_TRUE(QFileInfo(p.path).size() > 0);
            EXPECT_EQ(p.start, 0.0);
            EXPECT_EQ(p.length, on_source[i].length);
            EXPECT_EQ(p.weight, on_source[i].weight);
        }
        sets.push_back(*prepared);
    }
    // Raw pictures for the real size, many times smaller in FFV1.
    EXPECT_GT(QFileInfo(sets[0][0].path).size(), 2 * QFileInfo(sets[1][0].path).size());

    for (std::size_t k = 0; k < sets.size(); ++k) {
        const QualityProbeJob& j = k == 1 ? large : job;
        const auto scores = sample_scores(j, sets[k], CRF, &error);
        ASSERT_TRUE(scores) << test::words_of(error).toStdString();
        ASSERT_EQ(scores->size(), one_by_one.size());
        for (std::size_t i = 0; i < one_by_one.size(); ++i) {
            ASSERT_TRUE((*scores)[i]) << k << " " << i;
            EXPECT_NEAR(*(*scores)[i], one_by_one[i], 0.001) << k << " " << i;
        }
    }
}

// A cancel while the spans are decoded ends that ffmpeg and gives nothing.
TEST(QualityMeasure, CancelWhileTheSpansAreDecoded) {
    QTemporaryDir dir;
    std::atomic<bool> cancel{false};
    const QualityProbeJob job = three_sample_job(dir.path(), cancel);
    QList<qint64> pids;
    std::optional<Failure> error;
    std::optional<std::vector<QualitySample>> prepared;
    {
        test::ChildPids children;
        children.set_on_started([&] { cancel.store(true); });
        prepared = prepare_quality_samples(job, &error);
        pids = children.pids();
    }
    EXPECT_FALSE(prepared);
    EXPECT_TRUE(!error) << "a cancel is no failure: " << test::words_of(error).toStdString();
    ASSERT_EQ(pids.size(), 1);
    EXPECT_FALSE(test::process_exists(pids.front()));
}

// A file whose header promises twice its real length: the samples past its end are left out
// and the others are measured.
TEST(QualityMeasure, SpansPastTheRealEndAreLeftOut) {
    QTemporaryDir dir;
    const std::atomic<bool> cancel{false};
    QualityProbeJob job = three_sample_job(dir.path(), cancel);
    job.media.duration = 4.0;
    ASSERT_EQ(source_samples(job).size(), 3u);
    std::optional<Failure> error;
    const auto prepared = prepare_quality_samples(job, &error);
    ASSERT_TRUE(prepared) << test::words_of(error).toStdString();
    ASSERT_EQ(prepared->size(), 2u);
    const auto score = measure_quality(job, *prepared, 26, &error);
    ASSERT_TRUE(score) << test::words_of(error).toStdString();
    EXPECT_GT(*score, 0.9);
}

// A sample whose span cannot be read fails its own child; the children beside it are ended, and
// the probe gives that failure, not a cancel.
TEST(QualityMeasure, AChildThatFailsStopsTheOthers) {
    QTemporaryDir dir;
    const std::atomic<bool> cancel{false};
    QualityProbeJob job = three_sample_job(dir.path(), cancel);
    job.workers = 3;
    std::optional<Failure> error;
    const auto prepared = prepare_quality_samples(job, &error);
    ASSERT_TRUE(prepared) << test::words_of(error).toStdString();
    ASSERT_EQ(prepared->size(), 3u);
    QFile broken((*prepared)[1].path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();
    QList<qint64> pids;
    std::optional<std::vector<std::optional<double>>> scores;
    {
        test::ChildPids children;
        scores = sample_scores(job, *prepared, 30, &error);
        pids = children.pids();
    }
    EXPECT_FALSE(scores);
    ASSERT_TRUE(error) << "a failure, not a cancel";
    EXPECT_EQ(error->kind, FailureKind::QualityUnmeasured);
    ASSERT_GE(pids.size(), 1);
    for (const qint64 pid : pids) {
        EXPECT_FALSE(test::process_exists(pid)) << pid;
    }
}

TEST(QualityMeasure, JoinedSampleEncodesKeepEachInputWithItsOutput) {
    BatchOptions o;
    const QStringList a = build_sample_args("a.nut", "qa.mp4", o, {0.0, 1.2}, "FF", {}).cmd;
    const QStringList b = build_sample_args("b.nut", "qb.mp4", o, {0.0, 0.8}, "FF", {}).cmd;
    const QStringList joined = joined_sample_encodes({a, b});
    const qsizetype ia = a.indexOf("-i");
    // The program and global options once, then both inputs, then both outputs.
    EXPECT_EQ(joined.mid(0, ia - 2), a.mid(0, ia - 2));
    EXPECT_EQ(joined.mid(ia - 2, 4), a.mid(ia - 2, 4));
    EXPECT_EQ(joined.mid(ia + 2, 4), b.mid(ia - 2, 4));
    const QStringList outputs = joined.mid(ia + 6);
    const QStringList expected =
        QStringList{"-map", "0:v:0"} + a.mid(ia + 2) + QStringList{"-map", "1:v:0"} + b.mid(ia + 2);
    EXPECT_EQ(outputs, expected);
    EXPECT_TRUE(joined_sample_encodes({}).isEmpty());
}

}  // namespace
}  // namespace torvix
