#pragma once

#include "core/batch_options.h"
#include "core/media_info.h"
#include "core/quality_target.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/quality_measure.h"
#include "ffmpeg/sample_measure.h"

#include <QString>
#include <atomic>
#include <optional>

namespace torvix {

// Share of a file's progress bar given to the search for its CRF.
inline constexpr double QUALITY_SEARCH_SHARE = 0.15;

// One file's search for the CRF of "智能画质", as the encode worker hands it over.
struct QualitySearchJob {
    QString ffmpeg;
    QString input_path;
    MediaInfo media;  // the duration at least; the codec and pixel format for the hardware
    BatchOptions options;
    SamplePolicy policy = QUALITY_SAMPLES;
    const std::atomic<bool>* cancel = nullptr;
    const std::atomic<bool>* pause = nullptr;
    int workers = 0;            // ffmpeg children side by side in each probe; 0: the default
    ProgressCallback progress;  // 0..1 over the search
    LogCallback log;
};

struct QualitySearchOutcome {
    std::optional<QualityChoice> choice;
    // The whole output at the chosen CRF, estimated from the samples the search encoded there
    // (their video, the sound at the encode's rate and the container); 0 when unknown.
    long long estimated_bytes = 0;
    int samples = 0;  // how many samples the search encoded
    bool cancelled = false;
    std::optional<Failure> error;  // no choice and not cancelled: why
};

// Measures the file at a few CRFs from the level's own (typical_crf(): never lower) and picks the
// highest whose quality reaches the level's target; the level's CRF, flagged, when none does;
// the highest when every one does. A choice whose output the samples put above the source's size
// is raised until they do not (grain a metric punishes never makes the "compressed" file larger).
// A file searched before with the same size, modification time and encode options gets its
// earlier choice at once (with `probes` 0). Blocking; the samples go to a temporary folder
// removed afterwards.
QualitySearchOutcome run_quality_search(const QualitySearchJob& job);

// The output size "智能画质" will give the file, from the same search the encode runs (which then
// finds the choice remembered): for the table's estimate. Nothing when the search failed or was
// cancelled (`error` says why).
std::optional<MeasuredSize> measure_quality_size(const QString& ffmpeg, const QString& input_path,
                                                 const MediaInfo& media, const BatchOptions& o,
                                                 const std::atomic<bool>& cancel,
                                                 std::optional<Failure>* error = nullptr);

// Forgets every remembered choice (tests and benchmarks measure afresh).
void clear_quality_search_cache();

}  // namespace torvix
