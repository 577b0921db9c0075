#pragma once

#include "core/batch_options.h"
#include "core/failure.h"
#include "core/media_info.h"
#include "core/sample_plan.h"

#include <QString>
#include <atomic>
#include <optional>

namespace torvix {

// An output size measured by encoding short samples of the file with the batch's settings.
struct MeasuredSize {
    long long total_bytes = 0;     // the whole output file, predicted
    long long video_bytes = 0;     // the encoded video, from the samples
    long long other_bytes = 0;     // audio, copied streams and the container's overhead
    int samples = 0;               // how many samples were encoded (a file too short to sample
                                   // is encoded whole: then 1, and sampled_seconds its length)
    double sampled_seconds = 0.0;  // seconds of source video encoded to measure
    int sampled_frames = 0;        // the frames counted in the samples (their leads left out)
    // Whether the figure can be relied on: the file was encoded whole, or every sample came out
    // holding at least the frames the shortest sample holds at 25 fps and the source's packet
    // sizes were read. Otherwise it is a rough figure.
    bool sure = true;

    bool operator==(const MeasuredSize&) const = default;
};

// Encodes the samples with `ffmpeg` and measures them. Blocking: call it off the GUI thread.
// Nothing when `cancel` became true (its ffmpeg is killed within 50 ms; `error` then empty) or
// ffmpeg failed (`error`, when given, then says why). Only a re-encode is
// measured: a fast cut copies the kept share of the source and a batch with nothing to do makes
// no output, so both give nothing with a reason. An empty `ffmpeg` is found with find_ffmpeg().
// The samples run in one ffmpeg at a low priority, video only, and write no file: the encoder's
// packets are counted as they come.
std::optional<MeasuredSize> measure_output_size(const QString& ffmpeg, const QString& input_path,
                                                const MediaInfo& media, const BatchOptions& o,
                                                const std::atomic<bool>& cancel,
                                                std::optional<Failure>* error = nullptr);

// The plan the measurement uses by default: two-second samples and their leads, each holding at
// least the frames they hold at 25 fps.
inline const SamplePolicy SIZE_SAMPLES{.frames_per_second = 25.0};

// The same with the sample count and length of `policy` in place of the default ones.
std::optional<MeasuredSize> measure_output_size(const QString& ffmpeg, const QString& input_path,
                                                const MediaInfo& media, const BatchOptions& o,
                                                const SamplePolicy& policy,
                                                const std::atomic<bool>& cancel,
                                                std::optional<Failure>* error = nullptr);

}  // namespace torvix
