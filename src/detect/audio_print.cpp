/*
 * Picks the stretch at a file's head or tail and turns its sound into a Chromaprint fingerprint.
 * For a file, an ffmpeg child decodes the window to raw samples on a pipe and each chunk goes into
 * a Feeder as it arrives; samples already in memory pass through the same class. A Feeder serves
 * one fingerprint: started by its constructor, fed in playing order, then finished once, which
 * also fills in the timing that maps a value's index back to seconds of the file.
 */
#include "detect/audio_print.h"

#include "ffmpeg/tool_child.h"

#include <chromaprint.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace torvix {

namespace {

constexpr double MAX_WINDOW_S = 600.0;
constexpr double SHORT_FILE_WINDOW_S = 90.0;
// Chromaprint's default algorithm works on 11025 Hz mono.
constexpr int SAMPLE_RATE = 11025;

// A quarter of the duration, raised to the short-file floor and capped at MAX_WINDOW_S. 60 s gives
// max(15, 40) = 40 s, 1200 s gives 300 s and 3600 s gives 600 s; from 135 s to 360 s the result
// stays at 90 s.
double window_length(double duration) {
    // Written as a negation so that NaN also ends here, along with zero and negative durations.
    if (!(duration > 0.0)) {
        return 0.0;
    }
    const double quarter = duration / 4.0;
    // Two thirds: an opening after the cold open of a one-minute episode ends past its middle.
    const double floor_length = std::min(duration * 2.0 / 3.0, SHORT_FILE_WINDOW_S);
    return std::min(MAX_WINDOW_S, std::max(quarter, floor_length));
}

struct ContextDeleter {
    void operator()(ChromaprintContext* c) const { chromaprint_free(c); }
};
using Context = std::unique_ptr<ChromaprintContext, ContextDeleter>;

// Feeds chromaprint from a byte stream, carrying an odd byte over to the next chunk.
class Feeder {
public:
    // Chromaprint counts from the first sample it is fed, so the window's place in the file is
    // kept only in print_.start. The 1 is the channel count: mono.
    explicit Feeder(double start) : ctx_(chromaprint_new(CHROMAPRINT_ALGORITHM_DEFAULT)) {
        print_.start = start;
        chromaprint_start(ctx_.get(), SAMPLE_RATE, 1);
    }
    void feed(const char* bytes, qsizetype n) {
        buffer_.append(bytes, n);
        // A pipe chunk can end in the middle of a 16-bit sample: 5 bytes give 2 whole samples, and
        // the fifth byte waits in buffer_ for the next chunk.
        const qsizetype whole = buffer_.size() / 2;
        if (whole == 0) {
            return;
        }
        samples_.resize(static_cast<std::size_t>(whole));
        // Copied rather than cast, because the byte buffer promises no alignment for 16-bit reads.
        std::memcpy(samples_.data(), buffer_.constData(), static_cast<std::size_t>(whole) * 2);
        chromaprint_feed(ctx_.get(), samples_.data(), static_cast<int>(whole));
        buffer_.remove(0, whole * 2);
    }
    void feed_samples(const std::vector<std::int16_t>& s) {
        // Chromaprint takes an int count; feed in slices to stay far from its limit.
        constexpr std::size_t SLICE = 1 << 20;
        for (std::size_t i = 0; i < s.size(); i += SLICE) {
            const std::size_t n = std::min(SLICE, s.size() - i);
            chromaprint_feed(ctx_.get(), s.data() + i, static_cast<int>(n));
        }
    }
    AudioPrint finish() {
        // Must come after the last feed and before the fingerprint is read, since it flushes what
        // the library still holds.
        chromaprint_finish(ctx_.get());
        std::uint32_t* raw = nullptr;
        int size = 0;
        if (chromaprint_get_raw_fingerprint(ctx_.get(), &raw, &size) == 1 && raw != nullptr) {
            print_.values.assign(raw, raw + size);
        }
        // The raw array belongs to the caller and has to go back through the library's own
        // function; the values were copied out above.
        chromaprint_dealloc(raw);
        // In samples: the millisecond figures are rounded (123 ms for 0.1238 s).
        print_.step = static_cast<double>(chromaprint_get_item_duration(ctx_.get())) / SAMPLE_RATE;
        print_.span = static_cast<double>(chromaprint_get_delay(ctx_.get())) / SAMPLE_RATE;
        return print_;
    }

private:
    Context ctx_;
    AudioPrint print_;
    QByteArray buffer_;
    std::vector<std::int16_t> samples_;
};

}  // namespace

PrintWindow head_window(double duration) {
    return {0.0, window_length(duration)};
}

PrintWindow tail_window(double duration) {
    const double length = window_length(duration);
    // A 60 s file gives 20 s to 60 s, which shares 20 s to 40 s with the head window.
    return {std::max(0.0, duration - length), length};
}

int print_sample_rate() {
    return SAMPLE_RATE;
}

AudioPrint fingerprint_samples(const std::vector<std::int16_t>& samples, double start) {
    Feeder feeder(start);
    feeder.feed_samples(samples);
    return feeder.finish();
}

std::optional<AudioPrint> fingerprint_file(const QString& ffmpeg, const QString& path,
                                           const PrintWindow& window,
                                           const std::atomic<bool>& cancel, DetectNote& why) {
    // With -ss and -t ahead of -i, the seek and the limit apply to the input, so ffmpeg doesn't
    // decode the file from its beginning. The output options must match what Feeder expects:
    // headerless 16-bit mono at SAMPLE_RATE.
    const QStringList args{"-hide_banner",
                           "-nostdin",
                           "-loglevel",
                           "error",
                           "-ss",
                           QString::number(window.start, 'f', 3),
                           "-t",
                           QString::number(window.length, 'f', 3),
                           "-i",
                           path,
                           "-map",
                           "0:a:0",
                           "-vn",
                           "-sn",
                           "-dn",
                           "-ac",
                           "1",
                           "-ar",
                           QString::number(SAMPLE_RATE),
                           "-f",
                           "s16le",
                           "pipe:1"};
    Feeder feeder(window.start);
    ToolChildOptions options;
    options.on_output = [&](const QByteArray& chunk) {
        feeder.feed(chunk.constData(), chunk.size());
    };
    const ToolChildRun run = run_tool_child(ffmpeg, args, cancel, options);
    // Checked before failure, so that a cancelled run is reported as cancelled even if it is also
    // marked failed.
    if (run.cancelled) {
        why = detect_note(DetectNoteKind::Cancelled);
        return std::nullopt;
    }
    if (run.failed) {
        why = detect_note(DetectNoteKind::SoundUnreadable);
        why.failure = run.why;
        return std::nullopt;
    }
    AudioPrint print = feeder.finish();
    // The run succeeded but gave no values, as happens with too little sound; a returned print
    // therefore always holds at least one value.
    if (print.values.empty()) {
        why = detect_note(DetectNoteKind::NoSound);
        return std::nullopt;
    }
    return print;
}

}  // namespace torvix
