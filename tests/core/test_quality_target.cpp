// The "智能画质" options in settings.json and the rules derived from them.
#include "core/quality_target.h"
#include "core/settings_store.h"
#include "support/options_doc.h"
#include "table/label_text.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

TEST(QualityTarget, OptionsInSettingsJson) {
    // An older settings.json without the level loads with "标准".
    const BatchOptions old = options_from(R"({"smart":{"mode":"target_size","target_mb":8}})");
    EXPECT_EQ(old.encode.quality_level, QualityLevel::Standard);
    EXPECT_EQ(old.encode.smart_mode, SmartMode::TargetSize);

    // Each level goes through write_options and read_options, to show that what is saved comes
    // back the same.
    for (const QualityLevel level :
         {QualityLevel::High, QualityLevel::Standard, QualityLevel::Compact}) {
        BatchOptions o;
        o.encode.smart_mode = SmartMode::TargetQuality;
        o.encode.quality_level = level;
        Settings doc = default_settings();
        write_options(doc, o);
        EXPECT_EQ(doc["smart"]["mode"], "target_quality");
        // The level is stored under its name, so renaming one would make files saved earlier read
        // as Standard, like any unknown level.
        EXPECT_EQ(qstr(doc["smart"]["quality_level"].get<std::string>()),
                  quality_level_name(level));
        // Compares the whole BatchOptions, so an option that is written but not read back, or the
        // reverse, can fail here even if it has nothing to do with quality.
        EXPECT_EQ(read_options(doc), o);
    }

    // Hand edits: an unknown level is the default, the level's name is what the file holds.
    EXPECT_EQ(options_from(R"({"smart":{"quality_level":"最高"}})").encode.quality_level,
              QualityLevel::Standard);
    EXPECT_EQ(options_from(R"({"smart":{"quality_level":7}})").encode.quality_level,
              QualityLevel::Standard);
    EXPECT_EQ(options_from(R"({"smart":{"quality_level":"省空间"}})").encode.quality_level,
              QualityLevel::Compact);
}

// Default options re-encode but have another smart mode, so choosing TargetQuality is enough to
// turn the rule on. A fast cut copies the streams and has no CRF to search for.
TEST(QualityTarget, AppliesOnlyToAReencode) {
    BatchOptions o;
    EXPECT_FALSE(target_quality_applies(o));
    o.encode.smart_mode = SmartMode::TargetQuality;
    EXPECT_TRUE(target_quality_applies(o));
    o.encode.compress = false;
    o.encode.trim = true;  // the fast cut
    EXPECT_FALSE(target_quality_applies(o));
}

// Targets are compared within one metric only, as SSIM and VMAF use different scales. The CRF runs
// the other way: a lower one means better quality, hence the reversed comparison.
TEST(QualityTarget, LevelsAreOrderedOnBothMetrics) {
    for (const QualityMetric m : {QualityMetric::Ssim, QualityMetric::Vmaf}) {
        EXPECT_GT(quality_target(QualityLevel::High, m), quality_target(QualityLevel::Standard, m));
        EXPECT_GT(quality_target(QualityLevel::Standard, m),
                  quality_target(QualityLevel::Compact, m));
    }
    EXPECT_LT(typical_crf(QualityLevel::High), typical_crf(QualityLevel::Standard));
    EXPECT_LT(typical_crf(QualityLevel::Standard), typical_crf(QualityLevel::Compact));
}

TEST(QualityTarget, EncodeRunsAtTheChosenCrf) {
    BatchOptions o;
    o.encode.preset = QStringLiteral("high");
    // with_crf returns changed options and leaves o alone, which is why the next line still sees
    // the preset's 23.
    EXPECT_EQ(video_params(with_crf(o, 31)).crf, 31);
    EXPECT_EQ(video_params(o).crf, 23);
    // Before the search, the estimates go by the level's typical CRF, whatever the override.
    o.encode.smart_mode = SmartMode::TargetQuality;
    o.encode.quality_level = QualityLevel::Compact;
    o.encode.crf_override = true;
    o.encode.crf = 19;
    EXPECT_EQ(video_params(o).crf, typical_crf(QualityLevel::Compact));
    EXPECT_EQ(video_params(with_crf(o, 31)).crf, 31);
    // Options with a chosen CRF no longer ask for a target, so the encode takes 31 as given
    // instead of the typical value.
    EXPECT_FALSE(target_quality_applies(with_crf(o, 31)));
}

TEST(QualityTarget, ChoiceTexts) {
    // Filled by position: the measured score comes before the target. SSIM is shown with four
    // decimals (0.96123 as 0.9612), VMAF with one (88.04 as 88.0).
    QualityChoice c{26, QualityMetric::Ssim, 0.96123, 0.96, 3, false};
    EXPECT_EQ(quality_choice_short(c), QStringLiteral("CRF 26"));
    EXPECT_EQ(quality_choice_text(c), QStringLiteral("CRF 26（SSIM 0.9612，目标 ≥ 0.9600）"));
    // A missed target keeps the same opening and adds a remark, so the two parts are checked
    // separately.
    c.unreachable = true;
    c.metric = QualityMetric::Vmaf;
    c.score = 88.04;
    c.target = 91;
    EXPECT_TRUE(
        quality_choice_text(c).startsWith(QStringLiteral("CRF 26（VMAF 88.0，目标 ≥ 91.0）")));
    EXPECT_TRUE(quality_choice_text(c).contains(QStringLiteral("未达到目标")));
}

}  // namespace
}  // namespace torvix
