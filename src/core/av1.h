#pragma once

#include "core/batch_options.h"

#include <QString>

namespace torvix {

// The AV1 preset: SVT-AV1 at one speed, its CRF derived from the program's quality scale (the
// x264 CRF the slider and "智能画质" speak in), so that every level means the same picture
// quality whatever the preset. Its speed preset is the preset table's (profiles.cpp). Measured
// at equal SSIM against x264 (see the README's "AV1").

// SVT-AV1's keyframe distance in frames: x264's, so that the sample measurement's keyframe
// reckoning holds for both.
inline constexpr int SVT_AV1_KEYINT = 250;

// The encoder time base of a stream made of several spans (the sample measurement): the
// highest frame rate SVT-AV1 takes.
inline constexpr const char* SVT_AV1_SAMPLE_TIME_BASE = "1/240";

// Whether the options' preset encodes AV1.
bool av1_preset(const BatchOptions& o);

// Whether a container can hold AV1 for the players that read it: MP4, Matroska and WebM. MOV has
// no AV1 tag in ffmpeg's muxer, and AVI stands for an old player's file.
bool holds_av1(const QString& format);

// The SVT-AV1 CRF (0..63) for a CRF of the program's scale, along the measured points; beyond
// them the nearest segment is extended, and the result kept within SVT-AV1's range.
int svt_crf(int crf);

}  // namespace torvix
