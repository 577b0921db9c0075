/*
 * Estimates a container's share of an output file as a fixed cost plus costs per frame and per
 * second of sound, looked up by format name.
 */
#include "core/container_overhead.h"

#include <array>
#include <cmath>

namespace torvix {

namespace {

struct Overhead {
    const char* format;
    double fixed;
    double per_frame_silent;
    double per_frame_with_sound;
    double per_sound_second;
};

constexpr std::array<Overhead, 5> OVERHEADS{{
    {"mp4", 900.0, 12.0, 24.0, 215.0},
    {"mov", 900.0, 12.0, 24.0, 215.0},
    {"mkv", 600.0, 7.2, 7.2, 305.0},
    {"webm", 600.0, 7.2, 7.2, 355.0},
    {"avi", 7300.0, 24.0, 24.0, 1170.0},
}};

}  // namespace

long long container_overhead(const QString& format, double video_frames, double sound_seconds) {
    // mp4 must stay in the first row, which serves as the fallback.
    const Overhead* row = &OVERHEADS.front();
    for (const Overhead& o : OVERHEADS) {
        if (format == QLatin1String(o.format)) {
            row = &o;
        }
    }
    // Negative and NaN inputs both fail the comparison and count as 0.
    const double frames = video_frames > 0.0 ? video_frames : 0.0;
    const double sound = sound_seconds > 0.0 ? sound_seconds : 0.0;
    const double per_frame = sound > 0.0 ? row->per_frame_with_sound : row->per_frame_silent;
    // For mp4, 300 frames with 10 s of sound give 900 + 24 x 300 + 215 x 10 = 10250 bytes.
    return std::llround(row->fixed + per_frame * frames + row->per_sound_second * sound);
}

}  // namespace torvix
