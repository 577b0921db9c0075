/*
 * Detects the openings and endings of one folder's files by comparing their sound. Head and tail
 * fingerprints are taken in parallel and matched across the series, and each file's matches are
 * voted into a plan. The boundaries of these plans are then refined in parallel, in place, through
 * pointers held by the jobs. Only after that is the confidence judged, on the refined times. A
 * cancel seen between the phases drops everything and returns an empty list.
 */
#include "detect/audio_print.h"
#include "detect/boundary_cues.h"
#include "detect/log_category.h"
#include "detect/parallel_jobs.h"
#include "detect/print_cache.h"
#include "detect/segment_detect.h"
#include "detect/series_match.h"
#include "detect/series_pairs.h"

#include <algorithm>
#include <cmath>

namespace torvix {

namespace {

// A cue run covers the reach on both sides of a boundary and a little more, so that a silence
// or black stretch just beyond the reach is still seen whole.
constexpr double CUE_MARGIN_S = 0.5;

struct FilePrints {
    std::optional<AudioPrint> head;
    std::optional<AudioPrint> tail;
    DetectNote why;  // why a print is missing
};

// Looks in the cache before decoding. A failure is not kept, so the next run tries the file again;
// it is logged unless a cancel was the likely cause.
std::optional<AudioPrint> print_of(const QString& ffmpeg, const DetectInput& file,
                                   const PrintWindow& window, const std::atomic<bool>& cancel,
                                   DetectNote& why) {
    if (auto kept = cached_print(file.path, window)) {
        return kept;
    }
    auto print = fingerprint_file(ffmpeg, file.path, window, cancel, why);
    if (print) {
        keep_print(file.path, window, *print);
    } else if (!cancel.load()) {
        qCInfo(log_detect).noquote() << "no fingerprint of" << file.path << "kind"
                                     << static_cast<int>(why.kind) << why.failure.words;
    }
    return print;
}

double tenths(double seconds) {
    return std::ceil(seconds * 10.0 - 1e-9) / 10.0;
}

// One boundary to move to a cue nearby: which file, and where the sound put it.
struct CueJob {
    std::size_t file = 0;
    double* time = nullptr;  // in the plan below, replaced by the refined time
};

// Reads the cues around t, within the file, and returns the refined time. When the range is empty
// or the cues cannot be read, t comes back unchanged, so a failed read costs precision but not the
// finding.
double refine(const QString& ffmpeg, const DetectInput& file, double t,
              const std::atomic<bool>& cancel) {
    const double from = std::max(0.0, t - REFINE_REACH_S - CUE_MARGIN_S);
    const double to = std::min(file.duration, t + REFINE_REACH_S + CUE_MARGIN_S);
    if (to <= from) {
        return t;
    }
    const auto cues = read_cues(ffmpeg, file.path, from, to - from, cancel);
    if (!cues) {
        return t;
    }
    return refine_shared_boundary(*cues, t).time;
}

// One kind of segment of one file, decided from its pair matches in two halves: the vote and
// the snapping first (plan), then, once its boundaries have been refined, the confidence (finish).
struct Plan {
    std::optional<Segment> segment;
    // A snapped boundary gets no cue job; both flags are also handed to agreement() in finish().
    bool start_snapped = false;
    bool end_snapped = false;
    // Set even when no segment came out of the vote: finish() uses it to tell a part that no file
    // shares from one that too few share.
    int matched = 0;
};

Plan plan(const DetectInput& file, const std::vector<Segment>& matches, int others) {
    Plan p;
    const SeriesVote vote = vote_segment(matches, others);
    p.matched = vote.matched;
    if (!vote.segment) {
        return p;
    }
    Segment s = *vote.segment;
    // The voted times may lie outside this file, so they are clamped to it before snapping.
    s.start = std::max(0.0, s.start);
    s.end = std::min(file.duration, s.end);
    s = snap_opening(s, p.start_snapped);
    s = snap_ending(s, file.duration, p.end_snapped);
    p.segment = s;
    return p;
}

// Decides one kind of segment of one file from its pair matches.
struct Decided {
    std::optional<Segment> segment;
    FindingConfidence confidence = FindingConfidence::Low;
    DetectNote note;
};

// Must run after the cue jobs, as they overwrite the times in p.segment and the agreement is
// counted against those.
Decided finish(const Plan& p, const DetectInput& file, const std::vector<Segment>& matches,
               int others, bool opening) {
    Decided d;
    if (!p.segment) {
        d.note = detect_note(
            p.matched == 0 ? DetectNoteKind::NoneShared : DetectNoteKind::FewShared, opening);
        d.note.not_found = true;
        d.note.count = p.matched;
        d.note.others = others;
        return d;
    }
    const Segment& s = *p.segment;
    const Agreement agree = agreement(matches, s, p.start_snapped, p.end_snapped, file.duration);
    d.segment = s;
    // At least half of the other files must agree: of 5 others, 3 give High (6 >= 5) and 2 give
    // Low (4 < 5). Multiplying avoids the rounding of an integer division.
    if (agree.count * 2 >= others) {
        d.confidence = FindingConfidence::High;
        d.note = detect_note(DetectNoteKind::Matched, opening);
        d.note.count = agree.count;
        d.note.seconds = tenths(agree.worst);
    } else {
        d.note = detect_note(DetectNoteKind::Similar, opening);
        // Here `others` carries the files that voted for the part, while the not-found note above
        // carries all those compared.
        d.note.others = p.matched;
        d.note.count = agree.count;
    }
    return d;
}

}  // namespace

// Calls step twice per file unless cancelled: once after its fingerprints, once when its last
// boundary is refined.
std::vector<SegmentFinding> detect_series(const QString& ffmpeg,
                                          const std::vector<DetectInput>& files,
                                          const std::atomic<bool>& cancel,
                                          const std::function<void()>& step,
                                          const DetectTuning& tuning) {
    const std::size_t n = files.size();
    const int workers = tuning.workers > 0 ? tuning.workers : default_detect_workers();

    // The fingerprints, several files at once; each file's two windows one after the other.
    std::vector<FilePrints> prints(n);
    // `prints` has its full size beforehand and each job writes its own element, so the workers
    // need no lock for it.
    run_jobs(
        n, workers, cancel,
        [&](std::size_t i) {
            if (files[i].duration > 0.0) {
                prints[i].head = print_of(ffmpeg, files[i], head_window(files[i].duration), cancel,
                                          prints[i].why);
                prints[i].tail = print_of(ffmpeg, files[i], tail_window(files[i].duration), cancel,
                                          prints[i].why);
            } else {
                // Without a length neither window can be placed, so both prints stay empty.
                prints[i].why = detect_note(DetectNoteKind::DurationUnknown);
            }
        },
        [&](std::size_t) {
            if (!cancel.load()) {
                step();
            }
        });
    if (cancel.load()) {
        return {};
    }

    // A null marks a missing print and keeps position i meaning file i. The pointers lead into
    // `prints`, which must not be resized from here on.
    std::vector<const AudioPrint*> heads(n, nullptr);
    std::vector<const AudioPrint*> tails(n, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        heads[i] = prints[i].head ? &*prints[i].head : nullptr;
        tails[i] = prints[i].tail ? &*prints[i].tail : nullptr;
    }
    const SeriesMatches openings =
        match_series(heads, true, tuning.use_index, MAX_SERIES_PEERS, &cancel);
    // Matching may have stopped halfway, so its result is not used after a cancel.
    if (cancel.load()) {
        return {};
    }
    const SeriesMatches endings =
        match_series(tails, false, tuning.use_index, MAX_SERIES_PEERS, &cancel);
    if (cancel.load()) {
        return {};
    }

    // Every boundary not snapped to a file's start or end is moved to a cue nearby: one ffmpeg
    // over a few seconds each, several at once.
    std::vector<Plan> opening_plans(n);
    // The cue jobs point into these two vectors, so neither may grow or be copied over until the
    // jobs are done.
    std::vector<Plan> ending_plans(n);
    std::vector<CueJob> jobs;
    std::vector<int> jobs_left(n, 0);
    // Takes the plan by reference because the address of its times is stored; a copy would leave
    // the jobs with dangling pointers. A file can get up to four jobs, two per segment.
    const auto add_jobs = [&](std::size_t i, Plan& p) {
        if (!p.segment) {
            return;
        }
        if (!p.start_snapped) {
            jobs.push_back({i, &p.segment->start});
            ++jobs_left[i];
        }
        if (!p.end_snapped) {
            jobs.push_back({i, &p.segment->end});
            ++jobs_left[i];
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (prints[i].head) {
            opening_plans[i] = plan(files[i], openings.segments[i], openings.others[i]);
            add_jobs(i, opening_plans[i]);
        }
        if (prints[i].tail) {
            ending_plans[i] = plan(files[i], endings.segments[i], endings.others[i]);
            add_jobs(i, ending_plans[i]);
        }
    }
    // Files without a boundary to refine get their second step here, as no job will report for
    // them. This has to come before the jobs run: they count jobs_left down to zero, and a later
    // pass would step those files twice.
    for (std::size_t i = 0; i < n; ++i) {
        if (jobs_left[i] == 0) {
            step();
        }
    }
    run_jobs(
        jobs.size(), workers, cancel,
        [&](std::size_t k) {
            // Each job has a boundary of its own, so two jobs for the same file write different
            // values.
            const CueJob& job = jobs[k];
            *job.time = refine(ffmpeg, files[job.file], *job.time, cancel);
        },
        [&](std::size_t k) {
            // The file's step waits for its last job, in whatever order they end. The counter is a
            // plain int, so this callback must not run for two jobs at once.
            if (--jobs_left[jobs[k].file] == 0 && !cancel.load()) {
                step();
            }
        });
    if (cancel.load()) {
        return {};
    }

    std::vector<SegmentFinding> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        SegmentFinding& f = out[i];
        f.path = files[i].path;
        f.duration = files[i].duration;
        // The reason goes on both notes first, and the blocks below replace the note of the part
        // whose print exists. With a head but no tail, the ending alone keeps it; setting it after
        // those blocks would wipe the opening's own note.
        if (!prints[i].head || !prints[i].tail) {
            DetectNote why = prints[i].why;
            why.not_found = true;
            f.opening_note = f.ending_note = why;
            f.ending_note.opening = false;
        }
        if (prints[i].head) {
            const Decided o =
                finish(opening_plans[i], files[i], openings.segments[i], openings.others[i], true);
            f.opening = o.segment;
            f.opening_confidence = o.confidence;
            f.opening_note = o.note;
        }
        if (prints[i].tail) {
            const Decided e =
                finish(ending_plans[i], files[i], endings.segments[i], endings.others[i], false);
            f.ending = e.segment;
            f.ending_confidence = e.confidence;
            f.ending_note = e.note;
        }
    }
    return out;
}

}  // namespace torvix
