#pragma once

#include "core/batch_options.h"
#include "core/json.h"

#include <QString>
#include <optional>

namespace torvix {

// The "智能画质" mode: each file gets the CRF that brings its picture to a quality level,
// measured against the source on short samples.

// How a picture's likeness to the source is measured: VMAF where the ffmpeg in use has the
// libvmaf filter, SSIM otherwise. Both are averaged frame by frame on a linear scale.
enum class QualityMetric { Ssim, Vmaf };

// The metric's name as the info dialog and the log show it ("SSIM", "VMAF").
QString metric_name(QualityMetric m);

// The level's value in the settings document, as older versions wrote it too; the dialog's
// words for it are table/label_text.h's.
QString quality_level_name(QualityLevel level);
// The level a name stands for; an unknown or empty name gives the default level.
QualityLevel quality_level_of(const QString& name);

// The score a level aims at on a metric (SSIM 0..1, VMAF 0..100), and the CRF of the preset the
// level names ("高清", "小体积（推荐）", "极限压缩"): where the search starts and the lowest CRF it
// takes, so that a level never makes a larger file than that preset.
double quality_target(QualityLevel level, QualityMetric metric);
int typical_crf(QualityLevel level);
// How close to the target a measured score must come for the search to stop early.
double quality_tolerance(QualityMetric metric);

// Whether a start picks each file's CRF by quality: the mode is on and the files are
// re-encoded (a fast cut copies the streams).
bool target_quality_applies(const BatchOptions& o);

// The options an encode runs with at `crf`: the "画质" override set to it, the smart mode off
// (its choice made). Until then video_params() gives the level's typical CRF.
BatchOptions with_crf(BatchOptions o, int crf);

// What the search chose for one file, kept on its task for the row and the info dialog.
struct QualityChoice {
    int crf = 0;
    QualityMetric metric = QualityMetric::Ssim;
    double score = 0.0;   // measured on the samples at `crf`
    double target = 0.0;  // the level's score
    int probes = 0;       // CRFs measured (0: taken from the cache of an earlier search)
    // The target was out of reach even at the lowest CRF: the best quality was taken.
    bool unreachable = false;

    bool operator==(const QualityChoice&) const = default;
};

// The record queue.json keeps: {"crf", "metric", "score", "target", "probes", "unreachable"};
// read back tolerantly (nothing unless the CRF and metric are readable).
Json to_json(const QualityChoice& c);
std::optional<QualityChoice> quality_choice_from_json(const Json& j);

// The row's short text, e.g. "CRF 26" (the info dialog's line is table/label_text.h's).
QString quality_choice_short(const QualityChoice& c);

}  // namespace torvix
