#pragma once

#include "core/batch_options.h"
#include "core/media_info.h"
#include "core/quality_target.h"
#include "core/sample_plan.h"

#include <QString>
#include <atomic>
#include <optional>

namespace torvix {

// The samples a quality search measures on: fewer and shorter than a size measurement's, so
// that several CRFs together cost a small share of the encode. A file of 20 minutes gets ten
// samples of 1.2 s.
// A quality sample is compared as it stands: no lead-in or lead-out is encoded around it.
inline const SamplePolicy QUALITY_SAMPLES{.sample_seconds = 2.0,
                                          .min_samples = 3,
                                          .max_samples = 10,
                                          .seconds_per_sample = 120.0,
                                          .budget_from = 60.0,
                                          .budget_share = 0.01,
                                          .min_sample_seconds = 1.0,
                                          .lead_in = 0.0,
                                          .lead_out = 0.0};

// What a quality measurement works on: one file with the batch's options.
struct QualityProbeJob {
    QString ffmpeg;  // an empty one is found with find_ffmpeg()
    QString input_path;
    MediaInfo media;
    BatchOptions options;
    QualityMetric metric = QualityMetric::Ssim;
    SamplePolicy policy = QUALITY_SAMPLES;
    QString work_dir;  // where the sample encodes are written (and overwritten by each probe)
    const std::atomic<bool>* cancel = nullptr;
    const std::atomic<bool>* pause = nullptr;  // may be null
};

// The score of the file's samples encoded at `crf` with the batch's settings (encoder, filters,
// pixel format, frame timing, container), each compared with the same span of the source put
// through the same picture filters: the frames' scores averaged linearly within a sample, the
// samples weighted by their slices. Blocking: call it off the GUI thread. Nothing when cancelled
// or when ffmpeg failed (`error` then says why, in Chinese).
std::optional<double> measure_quality(const QualityProbeJob& job, int crf,
                                      QString* error = nullptr);

}  // namespace torvix
