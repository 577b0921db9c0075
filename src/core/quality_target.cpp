#include "core/quality_target.h"

#include <algorithm>
#include <array>

namespace torvix {

namespace {

struct LevelRow {
    QualityLevel level;
    const char* name;
    // The x264 CRF of the preset the level names: where the search starts and the lowest it
    // takes, so that the level never makes a larger file than that preset would.
    int crf;
    double ssim;  // mean SSIM (all planes), linear
    double vmaf;  // mean VMAF
};

// SSIM: the median of what x264 (preset medium) reaches at the level's CRF on five kinds of
// generated content (a still picture, grain, a fractal zoom, fine detail, a fast-changing
// pattern); see the README's "智能画质". "标准" is the default preset "小体积（推荐）" (CRF 28):
// its target lies between the medians measured at 27 and 30. VMAF: the scores usually quoted for
// the same CRFs (no libvmaf to measure with here). A target a grainy camera clip misses at the
// level's CRF leaves it there: grain the metric punishes never buys a larger file.
constexpr std::array<LevelRow, 3> LEVELS{{
    {QualityLevel::High, "高", 23, 0.990, 95.0},
    {QualityLevel::Standard, "标准", 28, 0.980, 90.0},
    {QualityLevel::Compact, "省空间", 30, 0.975, 87.0},
}};

const LevelRow& row_of(QualityLevel level) {
    for (const LevelRow& r : LEVELS) {
        if (r.level == level) {
            return r;
        }
    }
    // A level without a row is treated as the standard one; the index depends on the table's
    // order.
    return LEVELS[1];
}

}  // namespace

QString metric_name(QualityMetric m) {
    return m == QualityMetric::Vmaf ? QStringLiteral("VMAF") : QStringLiteral("SSIM");
}

QString quality_level_name(QualityLevel level) {
    return QString::fromUtf8(row_of(level).name);
}

QualityLevel quality_level_of(const QString& name) {
    for (const LevelRow& r : LEVELS) {
        if (name == QString::fromUtf8(r.name)) {
            return r.level;
        }
    }
    return BatchOptions{}.encode.quality_level;
}

double quality_target(QualityLevel level, QualityMetric metric) {
    const LevelRow& r = row_of(level);
    // The two scales differ widely, for the high level 95.0 against 0.990, so a score may only be
    // compared with a target of its own metric.
    return metric == QualityMetric::Vmaf ? r.vmaf : r.ssim;
}

int typical_crf(QualityLevel level) {
    return row_of(level).crf;
}

double quality_tolerance(QualityMetric metric) {
    // Each tolerance fits its metric's scale: 0.5 of 100 points for VMAF, 0.0015 of 1 for SSIM.
    // VMAF's figure applied to SSIM would accept almost any picture.
    return metric == QualityMetric::Vmaf ? 0.5 : 0.0015;
}

bool target_quality_applies(const BatchOptions& o) {
    return o.encode.smart_mode == SmartMode::TargetQuality && run_mode(o) == RunMode::Encode;
}

BatchOptions with_crf(BatchOptions o, int crf) {
    o.encode.smart_mode = SmartMode::Off;
    o.encode.crf_override = true;
    o.encode.crf = crf;
    return o;
}

Json to_json(const QualityChoice& c) {
    Json j = Json::object();
    j["crf"] = c.crf;
    j["metric"] = c.metric == QualityMetric::Vmaf ? "vmaf" : "ssim";
    j["score"] = c.score;
    j["target"] = c.target;
    j["probes"] = c.probes;
    j["unreachable"] = c.unreachable;
    return j;
}

std::optional<QualityChoice> quality_choice_from_json(const Json& j) {
    if (!j.is_object()) {
        return std::nullopt;
    }
    const auto crf = j.find("crf");
    const auto metric = j.find("metric");
    // The CRF has to be stored as an integer; 26.0 or "26" drops the whole record.
    if (crf == j.end() || !crf->is_number_integer() || metric == j.end() || !metric->is_string()) {
        return std::nullopt;
    }
    QualityChoice c;
    // Out-of-range values are pulled in instead of rejected: 80 becomes 63.
    c.crf = std::clamp(crf->get<int>(), 0, 63);
    // Any text other than "vmaf" reads as SSIM.
    c.metric = metric->get<std::string>() == "vmaf" ? QualityMetric::Vmaf : QualityMetric::Ssim;
    const auto number = [&](const char* key) {
        const auto it = j.find(key);
        // A missing or non-numeric figure reads as 0, so an incomplete record still gives its CRF.
        return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    c.score = number("score");
    c.target = number("target");
    c.probes = std::clamp(static_cast<int>(number("probes")), 0, 99);
    if (const auto it = j.find("unreachable"); it != j.end() && it->is_boolean()) {
        c.unreachable = it->get<bool>();
    }
    return c;
}

QString quality_choice_short(const QualityChoice& c) {
    return QStringLiteral("CRF %1").arg(c.crf);
}

}  // namespace torvix
