#pragma once

#include "core/batch_options.h"

#include <vector>

namespace torvix {

// The part of a file an encode keeps: from `start` seconds, `length` seconds long.
struct KeptSpan {
    double start = 0.0;
    double length = 0.0;

    bool operator==(const KeptSpan&) const = default;
};

// The kept part of a file of `duration` seconds after its cuts: from where the first kept span
// starts, the kept spans' total length (the whole file when no cut applies; length 0 when the
// duration is unknown).
KeptSpan kept_span(const BatchOptions& o, double duration);

// How many short samples stand for a file, and how long each is: one for every whole
// `seconds_per_sample` of kept length, at least `min_samples` and at most `max_samples`. A kept
// part shorter than twice its samples' total length is encoded whole instead: the samples would
// cost nearly as much and tell less. Each sample is encoded with `lead_in` seconds before it and
// `lead_out` after it that are not counted (a piece encoded on its own is larger than the same
// frames in the whole encode, mostly at its ends). From `budget_from` seconds of kept length on,
// what the samples encode stays within `budget_share` of the kept length: the samples are
// shortened first (to `min_sample_seconds` at the shortest), then fewer are taken (never fewer
// than `min_samples`). With the one ffmpeg's start, that keeps their processor time under 5 % of
// the whole encode's on files of five minutes or more (measured 1.7-4.9 % on grain, motion and
// mixed scenes and on a still picture at 720p; a tiny still picture encodes so cheaply that
// ffmpeg's start alone is 5 % of it).
struct SamplePolicy {
    double sample_seconds = 2.0;
    int min_samples = 4;
    int max_samples = 30;
    double seconds_per_sample = 10.0;
    double budget_from = 120.0;
    double budget_share = 0.025;
    double min_sample_seconds = 0.5;
    double lead_in = 0.4;
    double lead_out = 0.3;
    // The frame rate the lengths above are meant at (0: seconds alone, whatever the source). A
    // slower source's samples, leads, slices and budget threshold are stretched to hold the
    // frames they would at this rate: an encoder's ramp after a keyframe and its look ahead are
    // counted in frames, and at 10 fps two seconds are 20 frames, at 2.3 fps five.
    double frames_per_second = 0.0;
    // With frames counted, the samples are encoded whole once with their leads they would
    // encode more than this share of the part.
    double whole_share = 0.5;
};

// What a plan knows of the source beyond its length. 0: unknown.
struct SourceFrames {
    double fps = 0.0;
    // The longest distance between the source's keyframes seen, in seconds.
    double key_spacing = 0.0;
};

// How much longer than its seconds the policy's lengths are for a source at `fps`: its
// `frames_per_second` over `fps`, never below 1 (1 for an unknown rate or a policy in seconds).
double stretch(const SamplePolicy& p, double fps);

// One sample: `length` seconds from `start`, standing for `weight` seconds of the file (its
// slice).
struct SampleSpan {
    double start = 0.0;
    double length = 0.0;
    double weight = 0.0;

    bool operator==(const SampleSpan&) const = default;
};

// The samples of a kept part: the part cut into equal slices, one sample in the middle of each,
// weighted by its slice's length. `whole`: the part is too short to sample usefully and is one
// span, itself. No spans when the length is not positive.
struct SamplePlan {
    bool whole = false;
    std::vector<SampleSpan> spans;
};

int sample_count(double kept_length, const SamplePolicy& p = {});
SamplePlan plan_samples(const KeptSpan& kept, const SamplePolicy& p = {});
// The plan for a source of known frame rate: planned over the part as if it ran at the policy's
// frame rate (each sample, lead and the budget's threshold then holding the same frames whatever
// the source's rate; the count still one per `seconds_per_sample` of the source), then
// stretched back; encoded whole where the samples with their
// leads would take more than `whole_share` of the part. A
// sample at least as long as the source's keyframe spacing starts on a whole number of spacings
// from the part's start, so every sample sees the same share of the source's keyframe cycle.
SamplePlan plan_samples(const KeptSpan& kept, const SamplePolicy& p, const SourceFrames& source);

// The samples of a file that keeps several spans (a middle stretch removed): planned over the
// spans laid end to end, each sample then placed in the source inside one span (moved back
// where it would run past its span's end). Too short to sample, each span is one whole sample.
SamplePlan plan_samples(const std::vector<Segment>& spans, const SamplePolicy& p = {},
                        const SourceFrames& source = {});

}  // namespace torvix
