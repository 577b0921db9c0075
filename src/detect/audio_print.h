#pragma once

#include "detect/detect_note.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace torvix {

// A stretch of a file to fingerprint, in seconds.
struct PrintWindow {
    double start = 0.0;
    double length = 0.0;
    bool operator==(const PrintWindow&) const = default;
};

// The head and tail windows of a file: its first and last quarter, at most 10 minutes each. A
// short file's quarter could not hold a whole opening, so each window covers at least two thirds
// of the file up to 90 s (the two then overlap in its middle).
PrintWindow head_window(double duration);
PrintWindow tail_window(double duration);

// Chromaprint's raw fingerprint of one window: 32-bit values, value i describing the sound
// around start + i * step seconds of the file (step is about 0.124 s at the default algorithm,
// ~8 values a second). `span` is how much sound one value sums up: a shared stretch of sound
// yields equal values from its start up to its end minus `span`.
struct AudioPrint {
    std::vector<std::uint32_t> values;
    double start = 0.0;
    double step = 0.0;
    double span = 0.0;

    double time_of(double index) const { return start + index * step; }
    bool operator==(const AudioPrint&) const = default;
};

// The sample rate chromaprint works at: ffmpeg is asked for exactly this, mono, so chromaprint
// never resamples.
int print_sample_rate();

// Fingerprints mono signed 16-bit samples at print_sample_rate() (a whole window at once), the
// first sample at `start` seconds of the file. Used by the decoder below and by tests.
AudioPrint fingerprint_samples(const std::vector<std::int16_t>& samples, double start);

// Decodes the first audio stream of `path` over `window` with `ffmpeg` (a low-priority child
// writing s16le mono to a pipe) and fingerprints it as the sound arrives. Empty with `why` set
// when the sound cannot be read, or when `cancel` was set (then ffmpeg is killed within ~20 ms).
std::optional<AudioPrint> fingerprint_file(const QString& ffmpeg, const QString& path,
                                           const PrintWindow& window,
                                           const std::atomic<bool>& cancel, DetectNote& why);

}  // namespace torvix
