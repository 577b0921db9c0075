/*
 * Chooses which short stretches of a file are encoded to stand for the whole. The overload for
 * several spans lays them end to end, plans that length with the frame-based overload, and moves
 * each sample back into the source. The frame-based one in turn shrinks the part to the policy's
 * frame rate, calls the seconds-based overload, and stretches the answer back. Everything is
 * computed from the arguments, with no shared state.
 */
#include "core/sample_plan.h"

#include <algorithm>
#include <cmath>

namespace torvix {

KeptSpan kept_span(const BatchOptions& o, double duration) {
    // Written as a negated comparison so that NaN is turned away as well.
    if (!(duration > 0.0) || !std::isfinite(duration)) {
        return {};
    }
    const std::vector<Segment> spans = kept_spans(o, duration);
    if (spans.empty()) {
        return {};
    }
    // With several spans this is a start and a total, not one continuous stretch: 0-10 and 50-60
    // give start 0 and length 20.
    return {spans.front().start, kept_total(spans)};
}

int sample_count(double kept_length, const SamplePolicy& p) {
    // Raising hi to at least lo keeps the clamp below valid whatever the policy holds. With the
    // defaults, 95 seconds give 9 samples and 25 seconds give 4.
    const int lo = std::max(1, p.min_samples);
    const int hi = std::max(lo, p.max_samples);
    if (!(kept_length > 0.0) || !(p.seconds_per_sample > 0.0)) {
        return lo;
    }
    const double by_length = std::floor(kept_length / p.seconds_per_sample);
    return static_cast<int>(
        std::clamp(by_length, static_cast<double>(lo), static_cast<double>(hi)));
}

double stretch(const SamplePolicy& p, double fps) {
    if (!(fps > 0.0) || !std::isfinite(fps) || !(p.frames_per_second > 0.0)) {
        return 1.0;
    }
    return std::max(1.0, p.frames_per_second / fps);
}

SamplePlan plan_samples(const KeptSpan& kept, const SamplePolicy& p, const SourceFrames& source) {
    if (!(p.frames_per_second > 0.0) || !(source.fps > 0.0) || !std::isfinite(source.fps)) {
        return plan_samples(kept, p);
    }
    // For a policy at 24 fps and a source at 12, k is 2: a 200-second part is planned as 100
    // seconds with one sample per 5, which is still 20 samples.
    const double k = stretch(p, source.fps);
    // The count still follows the seconds (a slow source's content changes as often as any
    // other's); only the lengths and the budget are counted in frames.
    SamplePolicy v = p;
    v.seconds_per_sample = p.seconds_per_sample / k;
    SamplePlan plan = plan_samples(KeptSpan{0.0, kept.length / k}, v);
    for (SampleSpan& s : plan.spans) {
        s.start = kept.start + s.start * k;
        s.length *= k;
        s.weight *= k;
    }
    // The span is rebuilt from the part itself, so dividing and multiplying by k leaves no
    // rounding error in it.
    if (plan.whole || plan.spans.empty()) {
        plan.spans = plan.spans.empty()
                         ? plan.spans
                         : std::vector<SampleSpan>{{kept.start, kept.length, kept.length}};
        return plan;
    }
    const SamplePolicy f = [&] {
        SamplePolicy g = p;
        g.lead_in *= k;
        g.lead_out *= k;
        return g;
    }();
    // In the example above the samples are 4 seconds and the stretched leads 1.4, so 20 of them
    // encode 108 seconds. That is more than half of 200, and the part is encoded whole.
    const double leads = std::max(0.0, f.lead_in) + std::max(0.0, f.lead_out);
    double encoded = 0.0;
    for (const SampleSpan& s : plan.spans) {
        encoded += s.length + leads;
    }
    // Only a stretched plan: at the policy's rate the seconds rule above stands as it is.
    if (k > 1.0 && encoded > std::clamp(f.whole_share, 0.0, 1.0) * kept.length) {
        plan.whole = true;
        plan.spans = {{kept.start, kept.length, kept.length}};
        return plan;
    }
    // A sample as long as a keyframe cycle or more: on a whole number of cycles from the part's
    // start (moved no further than its own slice allows), so no sample holds one keyframe more
    // of the source than another.
    const double cycle = source.key_spacing;
    // Looking at the first sample is enough, since a plan's samples all have one length.
    if (cycle > 0.0 && std::isfinite(cycle) && plan.spans.front().length >= cycle) {
        double slice_start = kept.start;
        for (SampleSpan& s : plan.spans) {
            const double aligned = kept.start + cycle * std::round((s.start - kept.start) / cycle);
            // With a cycle of 2, a slice of 10 and a sample of 4, a start at 3 rounds to 4, inside
            // the allowed 0 to 6. Where the limits bite, staying in the slice wins over the
            // keyframe grid.
            s.start = std::clamp(aligned, slice_start, slice_start + s.weight - s.length);
            slice_start += s.weight;
        }
    }
    return plan;
}

SamplePlan plan_samples(const KeptSpan& kept, const SamplePolicy& p) {
    SamplePlan plan;
    if (!(kept.length > 0.0) || !std::isfinite(kept.length)) {
        return plan;
    }
    int n = sample_count(kept.length, p);
    const double leads = std::max(0.0, p.lead_in) + std::max(0.0, p.lead_out);
    // At the defaults 15 seconds would need 4 samples of 2, and twice that is 16, so the part is
    // encoded whole; 60 seconds are sampled.
    if (!(p.sample_seconds > 0.0) || n * p.sample_seconds * 2.0 > kept.length) {
        plan.whole = true;
        plan.spans.push_back({kept.start, kept.length, kept.length});
        return plan;
    }
    double length = std::min(p.sample_seconds, kept.length / n);
    if (kept.length >= p.budget_from) {
        const double budget = p.budget_share * kept.length;
        const double shortest = std::min(p.min_sample_seconds, length);
        // For 300 seconds the budget is 7.5. Thirty samples would leave less than nothing after
        // their leads, so the length stops at 0.5; 7.5 / 1.2 then affords 6 samples.
        length = std::clamp(budget / n - leads, shortest, length);
        const int affordable = static_cast<int>(std::floor(budget / (length + leads)));
        n = std::clamp(affordable, std::min(n, std::max(1, p.min_samples)), n);
    }
    const double slice = kept.length / n;
    for (int i = 0; i < n; ++i) {
        const double slice_start = kept.start + slice * i;
        plan.spans.push_back({slice_start + (slice - length) / 2.0, length, slice});
    }
    return plan;
}

SamplePlan plan_samples(const std::vector<Segment>& spans, const SamplePolicy& p,
                        const SourceFrames& source) {
    if (spans.size() <= 1) {
        return spans.empty()
                   ? SamplePlan{}
                   : plan_samples(KeptSpan{spans.front().start, spans.front().length()}, p, source);
    }
    SamplePlan laid = plan_samples(KeptSpan{0.0, kept_total(spans)}, p, source);
    if (laid.whole) {
        SamplePlan plan;
        plan.whole = true;
        for (const Segment& s : spans) {
            plan.spans.push_back({s.start, s.length(), s.length()});
        }
        return plan;
    }
    for (SampleSpan& sample : laid.spans) {
        double offset = sample.start;
        for (const Segment& s : spans) {
            // The last span takes whatever offset remains, so rounding in the sums cannot leave a
            // sample unplaced.
            if (offset < s.length() || &s == &spans.back()) {
                // With spans 0-100 and 150-250, offset 120 lands at 170, and a 2-second sample at
                // offset 99 moves back to 98. The outer max stops that move at the span's start.
                sample.start = std::max(s.start, std::min(s.start + offset, s.end - sample.length));
                break;
            }
            offset -= s.length();
        }
    }
    return laid;
}

}  // namespace torvix
