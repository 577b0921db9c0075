// The measured estimates' cache (per file and encode options) and the correction a run's
// finished files give the estimates of the rest.
#include "core/estimator.h"
#include "queue/size_estimates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace torvix {
namespace {

// Checks which figure a SizeEstimates object shows for a file. A measurement stored for the same
// file and encode options comes first; failing that the formula answers, scaled by the median of
// real over estimated sizes once files of the run have finished. The correction tests feed the
// object in a fixed order: start_run, encode_started with the task encoding, then task_changed
// with the final status and output size. Paths, sizes and times are made up, and the tests create
// no media.
Task task(const QString& id, long long source = 50LL << 20) {
    Task t;
    t.id = id;
    t.input_path = QStringLiteral("/v/") + id + QStringLiteral(".mp4");
    t.source_size = source;
    return t;
}

// Path and size come from the task itself, so a figure stored under this stamp is found again by
// estimate() on that task. Passing another mtime plays the same file rewritten at the same size.
FileStamp stamp(const Task& t, qint64 mtime = 1000) {
    return {t.input_path, t.source_size, mtime};
}

// Sets just the total and the sample count, the two values the estimate hands back in these tests.
MeasuredSize sized(long long total, int samples = 4) {
    MeasuredSize m;
    m.total_bytes = total;
    m.samples = samples;
    return m;
}

// An even count gives the mean of the middle two: 0.8, 2.0, 1.0, 1.2 sorts to 0.8, 1.0, 1.2, 2.0,
// and 1.0 with 1.2 makes 1.1. NaN, zero and negative ratios are dropped before the middle is
// sought, so 1.5 is left alone in its row; when nothing is left there is no median.
TEST(MedianRatio, OddEvenAndUnusableRatios) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::vector<double> ratios;
        std::optional<double> median;
    } cases[] = {
        {{}, std::nullopt},           {{1.25}, 1.25},
        {{2.0, 0.5, 1.0}, 1.0},       {{0.8, 2.0, 1.0, 1.2}, 1.1},
        {{nan, -1.0, 0.0, 1.5}, 1.5}, {{nan, 0.0}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> got = median_ratio(c.ratios);
        // Has to be an ASSERT: it ends the test on a mismatch, before the line below could
        // dereference an expected median that is empty.
        ASSERT_EQ(got.has_value(), c.median.has_value()) << c.ratios.size();
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.median);
        }
    }
}

// Which option changes make a measurement stale, and which leave it good.
TEST(EncodeOptions, OnlyWhatChangesTheEncodeCounts) {
    using Change = std::function<void(BatchOptions&)>;
    // Each row changes a default BatchOptions, and "same" says whether encode_options() must still
    // equal the default's. Several values appear twice, once with their switch off, where they
    // must not count, and once with it on, where they must.
    const struct {
        const char* what;
        Change change;
        bool same;
    } cases[] = {
        {"output folder", [](BatchOptions& o) { o.output_dir = QStringLiteral("/x"); }, true},
        {"beside the source", [](BatchOptions& o) { o.output_to_source = true; }, true},
        {"shutdown", [](BatchOptions& o) { o.shutdown = true; }, true},
        {"keep larger source", [](BatchOptions& o) { o.keep_source_if_larger = true; }, true},
        {"CRF without override", [](BatchOptions& o) { o.encode.crf = 20; }, true},
        {"size without resize",
         [](BatchOptions& o) { o.encode.resolution = ResolutionChoice::R480; }, true},
        {"head without trim", [](BatchOptions& o) { o.encode.head_seconds = 9; }, true},
        {"level without the quality mode",
         [](BatchOptions& o) { o.encode.quality_level = QualityLevel::High; }, true},
        {"level in the quality mode",
         [](BatchOptions& o) {
             o.encode.smart_mode = SmartMode::TargetQuality;
             o.encode.quality_level = QualityLevel::High;
         },
         false},
        {"preset", [](BatchOptions& o) { o.encode.preset = QStringLiteral("high"); }, false},
        {"CRF override",
         [](BatchOptions& o) {
             // The same CRF of 20 as in the row without the override, which has to compare equal;
             // here the switch is on, so the value reaches the encode.
             o.encode.crf_override = true;
             o.encode.crf = 20;
         },
         false},
        {"resize",
         [](BatchOptions& o) {
             o.encode.resize = true;
             o.encode.resolution = ResolutionChoice::R480;
         },
         false},
        {"trim",
         [](BatchOptions& o) {
             // Nine seconds off the head count only together with trim; the earlier row sets them
             // alone and must change nothing.
             o.encode.trim = true;
             o.encode.head_seconds = 9;
         },
         false},
        {"mute", [](BatchOptions& o) { o.encode.mute = true; }, false},
        {"acceleration", [](BatchOptions& o) { o.encode.gpu = true; }, false},
        {"format", [](BatchOptions& o) { o.encode.format = QStringLiteral("mkv"); }, false},
    };
    for (const auto& c : cases) {
        // Fresh options for each row, so that no change carries over into the next comparison.
        BatchOptions o;
        c.change(o);
        EXPECT_EQ(encode_options(o) == encode_options(BatchOptions{}), c.same) << c.what;
    }
    // Within the quality mode the target size is not part of the encode.
    BatchOptions quality;
    // Both sides are in the quality mode and differ in target_mb alone, so the comparison turns on
    // that one number.
    quality.encode.smart_mode = SmartMode::TargetQuality;
    BatchOptions other_target = quality;
    other_target.encode.target_mb = 10;
    EXPECT_TRUE(encode_options(quality) == encode_options(other_target));
}

// The cache keys on BatchOptions::encode alone: every option around the encode, changed all at
// once, finds the measurement; each encode option in effect, changed alone, does not.
TEST(SizeEstimates, TheCacheKeysOnTheEncodeOptionsOnly) {
    SizeEstimates est;
    const Task a = task("a");
    const BatchOptions o;
    // The single entry of this test: each lookup below either finds these 7'000'000 bytes or has
    // to come back unmeasured.
    est.store(stamp(a), o, sized(7'000'000));

    BatchOptions around = o;
    around.shutdown = true;
    around.countdown_secs = 5;
    around.output_dir = QStringLiteral("/elsewhere");
    around.keep_structure = false;
    around.output_to_source = true;
    around.skip_compressed = false;
    around.keep_source_if_larger = true;
    // Guards the premise. If the changes above left the options equal to the defaults, the hits
    // that follow would prove nothing about the key.
    ASSERT_FALSE(around == o);
    EXPECT_TRUE(encode_options(around) == encode_options(o));
    EXPECT_EQ(est.estimate(a, around).bytes, 7'000'000);
    EXPECT_TRUE(est.estimate(a, around).measured);

    using Change = std::function<void(EncodeOptions&)>;
    // These changes take an EncodeOptions, not a BatchOptions, so a row cannot touch anything
    // outside the part that forms the key.
    const std::pair<const char*, Change> encode_changes[] = {
        {"compress", [](EncodeOptions& e) { e.compress = false; }},
        {"preset", [](EncodeOptions& e) { e.preset = QStringLiteral("extreme"); }},
        {"mute", [](EncodeOptions& e) { e.mute = true; }},
        {"gpu", [](EncodeOptions& e) { e.gpu = true; }},
        {"format", [](EncodeOptions& e) { e.format = QStringLiteral("webm"); }},
        {"smart mode", [](EncodeOptions& e) { e.smart_mode = SmartMode::TargetQuality; }},
        {"target in its mode",
         [](EncodeOptions& e) {
             // The target needs its mode switched on with it, because with the mode off target_mb
             // is no part of what is compared.
             e.smart_mode = SmartMode::TargetSize;
             e.target_mb = 10;
         }},
    };
    for (const auto& [what, change] : encode_changes) {
        // Starts again from the stored options, so each miss is owed to one row's change and not
        // to a pile of them.
        BatchOptions changed = o;
        change(changed.encode);
        EXPECT_FALSE(encode_options(changed) == encode_options(o)) << what;
        EXPECT_FALSE(est.estimate(a, changed).measured) << what;
    }
}

// One object goes through all the steps, and later ones lean on figures stored earlier, so the
// order of the blocks matters.
TEST(SizeEstimates, MeasurementPerFileAndOptions) {
    SizeEstimates est;
    const Task a = task("a");
    BatchOptions o;
    EXPECT_FALSE(est.estimate(a, o).measured);
    // With nothing stored and no file finished, the estimate must equal a direct call of the
    // formula, to the byte.
    EXPECT_EQ(est.estimate(a, o).bytes,
              estimate_output_size(static_cast<double>(a.source_size), o, nullptr))
        << "the formula stands in";

    est.store(stamp(a), o, sized(7'000'000));
    OutputEstimate e = est.estimate(a, o);
    EXPECT_TRUE(e.measured);
    EXPECT_EQ(e.bytes, 7'000'000);
    EXPECT_EQ(e.samples, 4);

    BatchOptions elsewhere = o;
    elsewhere.output_dir = QStringLiteral("/elsewhere");
    EXPECT_EQ(est.estimate(a, elsewhere).bytes, 7'000'000) << "the folder changes no byte";
    BatchOptions other = o;
    other.encode.preset = QStringLiteral("high");
    EXPECT_FALSE(est.estimate(a, other).measured);
    // A second entry for the same file stamp under other options. It must sit beside the first and
    // not replace it, which the two lookups below check.
    est.store(stamp(a), other, sized(9'000'000));
    EXPECT_EQ(est.estimate(a, other).bytes, 9'000'000);
    EXPECT_EQ(est.estimate(a, o).bytes, 7'000'000) << "switching back finds the first figure";

    EXPECT_FALSE(est.estimate(task("b"), o).measured) << "per file";
    Task grown = a;
    // The path stays the same and a single byte is added, so the size alone has to tell the two
    // files apart.
    grown.source_size += 1;
    EXPECT_FALSE(est.estimate(grown, o).measured) << "a file of another size is another file";

    // Path and size match the stored stamp; only the time moves, from 1000 to 2000. The task
    // passed to estimate() is unchanged, so it is note_file that makes the old figure go.
    est.note_file(stamp(a, 2000));
    EXPECT_FALSE(est.estimate(a, o).measured) << "a newer file drops what was measured";

    // Stored again because note_file has just dropped it. The last check of this test expects
    // these 7'000'000 bytes too.
    est.store(stamp(a), o, sized(7'000'000));
    BatchOptions off = o;
    off.encode.compress = false;
    off.encode.trim = true;
    EXPECT_FALSE(est.estimate(a, off).measured) << "a fast cut is not measured";

    // Held to a size, the row shows the target, even where samples were measured under it.
    BatchOptions target = o;
    // A target of 3.0 must show as 3 * 1024 * 1024 = 3,145,728 bytes, although 7'000'000 were
    // stored under these very options.
    target.encode.smart_mode = SmartMode::TargetSize;
    target.encode.target_mb = 3.0;
    est.store(stamp(a), target, sized(7'000'000));
    EXPECT_FALSE(est.estimate(a, target).measured);
    EXPECT_EQ(est.estimate(a, target).bytes, 3 * 1024 * 1024);
    // With the mode off its numbers change nothing.
    BatchOptions other_target = o;
    // The mode is still off in this copy, so a target of 10 leaves the key as it was and the
    // figure stored under the plain options is found.
    other_target.encode.target_mb = 10.0;
    EXPECT_EQ(est.estimate(a, other_target).bytes, 7'000'000);
}

// The run's correction: the median of real over formula sizes of the files it finished,
// applied to the formula figures of the files not done yet.
TEST(SizeEstimates, CorrectionFromTheRunsFinishedFiles) {
    // The factor is a median, so one wild file does not carry it: 0.5, 0.8 and 9.0 give 0.8. With
    // 0.5, 0.75, 1.25 and 10.0 the middle two average to 1.0.
    const struct {
        const char* what;
        std::vector<double> real_over_formula;  // per finished file
        std::optional<double> factor;
    } cases[] = {
        {"nothing finished", {}, std::nullopt},
        {"one file", {1.2}, 1.2},
        {"median of three", {0.5, 0.8, 9.0}, 0.8},
        {"mean of the middle two", {0.5, 0.75, 1.25, 10.0}, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SizeEstimates est;
        const BatchOptions o;
        est.start_run();
        int n = 0;
        for (const double ratio : c.real_over_formula) {
            // Sizes far apart, so a ratio is the file's own and not a whole-batch figure.
            Task t = task(QStringLiteral("f%1").arg(n), (40LL + 300LL * n) << 20);
            ++n;
            // The raw figure leaves out the correction. estimate() would already be scaled by the
            // files finished earlier in this loop, and the ratio built from it would be off.
            const long long formula = est.raw_estimate(t, o).bytes;
            ASSERT_GT(formula, 0);
            t.status = TaskStatus::Encoding;
            // Must come before the file completes: the real size is held against the estimate as
            // it stood when the encode started.
            est.encode_started(t, o);
            est.task_changed(t);  // progress: nothing yet
            t.status = TaskStatus::Completed;
            // Builds the real size from the wanted ratio. Rounding to whole bytes moves that ratio
            // a little, which is why the factor is compared below with a tolerance.
            t.output_size = std::llround(static_cast<double>(formula) * ratio);
            est.task_changed(t);
        }
        const std::optional<double> f = est.correction(o);
        ASSERT_EQ(f.has_value(), c.factor.has_value());
        const Task rest = task("rest");
        const long long formula = est.raw_estimate(rest, o).bytes;
        const OutputEstimate e = est.estimate(rest, o);
        EXPECT_FALSE(e.measured);
        if (!f) {
            EXPECT_EQ(e.bytes, formula);
            EXPECT_FALSE(e.corrected);
            continue;
        }
        EXPECT_NEAR(*f, *c.factor, 1e-6);
        // Uses the factor the object returned and not the table's, since the rounded sizes can
        // make the two differ in the last digits.
        EXPECT_EQ(e.bytes, std::llround(static_cast<double>(formula) * *f));
        // Holds for the row with a factor of 1.0 as well: the flag tells that a correction was
        // applied, not that the figure moved.
        EXPECT_TRUE(e.corrected);
        Task finished = rest;
        // The same file with nothing but its status changed, so it is the status that keeps the
        // factor away from it.
        finished.status = TaskStatus::Completed;
        EXPECT_FALSE(est.estimate(finished, o).corrected) << "a finished file keeps its own";
    }
}

// The correction says how far the formula is off: a file whose estimate was measured from
// samples neither adds to it nor has its figure scaled by it.
TEST(SizeEstimates, MeasuredFiguresNeitherGiveNorTakeTheCorrection) {
    // All four pairings of measured and formula figures. Only a formula estimate on both sides
    // lets the correction through.
    const struct {
        const char* what;
        bool finished_measured;  // the finished file's estimate at its encode's start
        bool rest_measured;      // the estimate of the file still to do
        bool corrected;
    } cases[] = {
        {"formula from formula", false, false, true},
        {"measured from formula", false, true, false},
        {"formula from measured", true, false, false},
        {"measured from measured", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SizeEstimates est;
        const BatchOptions o;
        est.start_run();
        Task done = task("done");
        if (c.finished_measured) {
            // Stored before encode_started, because what counts is whether the estimate was a
            // measured one when the encode began.
            est.store(stamp(done), o, sized(2'000'000));
        }
        const long long predicted = est.raw_estimate(done, o).bytes;
        done.status = TaskStatus::Encoding;
        est.encode_started(done, o);
        done.status = TaskStatus::Completed;
        done.output_size = predicted / 4;  // the estimate was four times too high
        est.task_changed(done);

        Task rest = task("rest");
        if (c.rest_measured) {
            est.store(stamp(rest), o, sized(8'000'000));
        }
        // For a file with a measurement the raw figure is the stored one, here 8'000'000, so the
        // last check also shows that no factor touched it.
        const long long raw = est.raw_estimate(rest, o).bytes;
        const OutputEstimate e = est.estimate(rest, o);
        EXPECT_EQ(e.measured, c.rest_measured);
        EXPECT_EQ(e.corrected, c.corrected);
        // The division by four above drops any remainder, so the true ratio can lie just under
        // 0.25. It is worked out again from the two sizes to match to the byte.
        const double factor =
            static_cast<double>(*done.output_size) / static_cast<double>(predicted);
        EXPECT_EQ(e.bytes, c.corrected ? std::llround(static_cast<double>(raw) * factor) : raw);
    }
}

// The steps share one object: the failed file must leave no correction, the finished one then
// gives 2.0, and the closing checks need that factor to be there.
TEST(SizeEstimates, FailedEncodesOtherOptionsAndANewRunGiveNoCorrection) {
    SizeEstimates est;
    const BatchOptions o;
    est.start_run();
    Task failed = task("failed");
    failed.status = TaskStatus::Encoding;
    est.encode_started(failed, o);
    failed.status = TaskStatus::Failed;
    // A size is set on purpose, so that the Failed status and not a missing size is what keeps
    // this file out.
    failed.output_size = 5'000'000;  // whatever a failure left behind
    est.task_changed(failed);
    EXPECT_FALSE(est.correction(o)) << "only finished files count";

    Task done = task("done");
    done.status = TaskStatus::Encoding;
    est.encode_started(done, o);
    done.status = TaskStatus::Completed;
    // Twice the raw estimate in whole bytes, so the ratio is exactly 2.0 with no rounding to allow
    // for.
    done.output_size = 2 * est.raw_estimate(done, o).bytes;
    est.task_changed(done);
    ASSERT_TRUE(est.correction(o));
    EXPECT_DOUBLE_EQ(*est.correction(o), 2.0);
    est.task_changed(done);
    EXPECT_DOUBLE_EQ(*est.correction(o), 2.0) << "a file counts once";

    BatchOptions other = o;
    // Mute changes the encode, so the factor learned under the first options must not be offered
    // for these.
    other.encode.mute = true;
    EXPECT_FALSE(est.correction(other)) << "it holds for the options the run encoded with";
    est.start_run();
    EXPECT_FALSE(est.correction(o)) << "a new run starts afresh";
}

}  // namespace
}  // namespace torvix

namespace torvix {
namespace {

// A file's own cuts count in its estimate and its measurement, never in the run's correction.
TEST(OwnCutsEstimates, TheKeptLengthSizesTheFileAndMeasurementsAreKeptApart) {
    SizeEstimates est;
    const BatchOptions o;
    Task whole = task("a");
    MediaInfo m;
    // The length gives the cut its share: keeping 10 to 60 of 100 seconds leaves 50, hence the
    // ratio of 0.5 expected below.
    m.duration = 100.0;
    m.width = 1280;
    m.height = 720;
    m.fps = 25.0;
    m.has_video = true;
    whole.media = m;
    // A copy with the same path and size, so both tasks yield the same stamp and only the cuts can
    // keep their figures apart.
    Task cut = whole;
    cut.cuts = FileCuts{Segment{10.0, 60.0}, std::nullopt};  // half the file kept
    const long long full = est.estimate(whole, o).bytes;
    const long long half = est.estimate(cut, o).bytes;
    ASSERT_GT(full, 0);
    EXPECT_NEAR(static_cast<double>(half) / static_cast<double>(full), 0.5, 0.01);

    // A measurement made with the cuts belongs to the cut file only.
    est.store(stamp(cut), options_for(o, cut), sized(1234));
    EXPECT_EQ(est.estimate(cut, o).bytes, 1234);
    EXPECT_TRUE(est.estimate(cut, o).measured);
    EXPECT_FALSE(est.estimate(whole, o).measured);
}

}  // namespace
}  // namespace torvix
