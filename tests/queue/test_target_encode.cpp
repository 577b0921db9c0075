// Encodes held to a size on the real ffmpeg: two passes landing under the target for each
// software encoder, the redo of an overshooting second pass, the failure of one that cannot get
// under, and a cancel in the first pass. Nothing may be left of the pass statistics, whatever
// the name (brackets are no pattern).
#include "core/settings_store.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/runner_helpers.h"
#include "queue/target_encode.h"
#include "support/options_doc.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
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
        j.options = options_from(_deep_merge(default_settings(), Settings::parse(patch)));
        j.input_path = input;
        j.output_path =
            QDir(out_.path())
                .filePath(QStringLiteral(".视频 [1].torvix-part") + output_ext(j.options));
        j.duration = duration;
        j.ffmpeg = test::real_ffmpeg();
        j.vcodec = "h264";
        j.pix_fmt = "yuv420p";
        j.plan = plan_target(j.options, {QFileInfo(input).size(), duration, 320, 240, 25.0, true});
        EXPECT_FALSE(j.plan.refusal.has_value());
        return j;
    }
    Outcome run(TargetJob j) const {
        Outcome r;
        test::ChildPids children;
        j.progress = [&r](double f) { r.progress << f; };
        j.log = [&r](const QString& line) { r.log << line; };
        r.outcome = run_target_encode(j);
        r.children = static_cast<int>(children.pids().size());
        r.files = QDir(out_.path()).entryList(QDir::Files | QDir::Hidden);
        return r;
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
    ASSERT_TRUE(res.ok) << res.error.value_or("").toStdString() << r.log.join('\n').toStdString();
    ASSERT_TRUE(res.output_size.has_value());
    EXPECT_LE(*res.output_size, j.plan.target);
    // A clip this short and plain undershoots the rate (measured: 65-80 % of the video rate),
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
    ASSERT_TRUE(res.ok) << res.error.value_or("").toStdString() << r.log.join('\n').toStdString();
    EXPECT_LE(res.output_size.value_or(1LL << 40), j.plan.target);
    EXPECT_TRUE(r.log.join('\n').contains("超过目标")) << r.log.join('\n').toStdString();
    EXPECT_GE(r.children, 3) << "the first pass is not run again";
    EXPECT_LE(r.children, 2 + TARGET_MAX_REDOS);
    EXPECT_TRUE(never_back(r.progress));
    EXPECT_EQ(r.files.size(), 1) << r.files.join(' ').toStdString();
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
    EXPECT_TRUE(r.outcome.result.error.value_or("").contains("仍超过目标体积"));
    EXPECT_EQ(r.children, 2 + TARGET_MAX_REDOS);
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

}  // namespace
}  // namespace torvix
