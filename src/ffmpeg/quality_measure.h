#pragma once

#include "core/batch_options.h"
#include "core/failure.h"
#include "core/media_info.h"
#include "core/quality_target.h"
#include "core/sample_plan.h"

#include <QString>
#include <atomic>
#include <optional>
#include <vector>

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
    // How many ffmpeg children decode, encode or compare samples side by side; 0: the default
    // (half of the processor's threads, at most eight). Each sample's score is the same whatever
    // the number.
    int workers = 0;
};

// Where a probe reads one sample: `length` seconds from `start` of the file `path` (the source,
// or the span decoded once into the work folder), standing for `weight` seconds of the file.
struct QualitySample {
    QString path;
    double start = 0.0;
    double length = 0.0;
    double weight = 0.0;
};

// The file's samples as spans of the source itself (planned over what the options keep); none
// when its length is unknown.
std::vector<QualitySample> source_samples(const QualityProbeJob& job);

// The samples made ready for several probes: when there are several, each span is decoded once,
// by one of the job's ffmpeg children, into a lossless file in the work folder, which the probes
// then read without seeking through the source again (a file encoded whole is read as it is); a
// span that gave no frames (past the real end of a file whose header promised more) is left out.
// Blocking. Nothing when cancelled (`error` then empty) or when ffmpeg failed (`error` then says
// why).
std::optional<std::vector<QualitySample>> prepare_quality_samples(
    const QualityProbeJob& job, std::optional<Failure>* error = nullptr);

// Each sample's score encoded at `crf` with the batch's settings (encoder, filters, pixel format,
// frame timing, container), compared with its span put through the same picture filters, the
// frames' scores averaged linearly; nothing for a sample that gave no frames. The samples are
// split into one group per worker, each encoded by one ffmpeg and (SSIM) compared by another,
// the groups side by side: two starts per group. A child that fails stops the others. Blocking.
// Nothing when cancelled (`error` then empty; every child ended) or when ffmpeg failed (`error`
// then says why).
std::optional<std::vector<std::optional<double>>> sample_scores(
    const QualityProbeJob& job, const std::vector<QualitySample>& samples, int crf,
    std::optional<Failure>* error = nullptr);

// The video bytes the whole kept length would take at the CRF last measured with this work
// folder, from that probe's sample encodes still in it (their packets listed by one ffmpeg):
// each sample's ordinary frames per second weighted by its slice, and the keyframe each sample
// starts with counted once per keyframe distance of the whole encode instead. Blocking. Nothing
// when no sample encode is there or ffmpeg failed (`error` then says why).
std::optional<double> sampled_video_bytes(const QualityProbeJob& job,
                                          const std::vector<QualitySample>& samples,
                                          std::optional<Failure>* error = nullptr);

// The samples' scores at `crf`, weighted by their slices.
std::optional<double> measure_quality(const QualityProbeJob& job,
                                      const std::vector<QualitySample>& samples, int crf,
                                      std::optional<Failure>* error = nullptr);

// The same on samples prepared for this one measurement.
std::optional<double> measure_quality(const QualityProbeJob& job, int crf,
                                      std::optional<Failure>* error = nullptr);

}  // namespace torvix
