/*
 * Finds the opening and ending of one file without comparing it to others. A chapter recognised by
 * its title decides a side when there is one, and a black and silent break close to its inner
 * boundary refines that boundary and raises the confidence to High. Without such a chapter, the
 * side falls back to the breaks in its own part of the file, at Low confidence. The two sides are
 * worked out independently, so one may come from a chapter and the other from breaks.
 */
#include "detect/audio_print.h"
#include "detect/boundary_cues.h"
#include "detect/chapters.h"
#include "detect/segment_detect.h"
#include "detect/series_match.h"

#include <algorithm>

namespace torvix {

namespace {

// A file alone is scanned for black and silent stretches over at most this much of its start
// and of its end: the picture must be decoded, which costs far more than the sound.
constexpr double SINGLE_SCAN_S = 300.0;
// The shortest black and silent stretch taken for a break between parts.
constexpr double MIN_BREAK_S = 0.3;
// Wider than MIN_BREAK_S, so a break that begins right at the edge of the reach still shows enough
// of itself to count.
constexpr double CUE_MARGIN_S = 0.5;

std::optional<Interval> break_near(const QString& ffmpeg, const DetectInput& file, double t,
                                   const std::atomic<bool>& cancel) {
    const double from = std::max(0.0, t - REFINE_REACH_S - CUE_MARGIN_S);
    const double to = std::min(file.duration, t + REFINE_REACH_S + CUE_MARGIN_S);
    if (to <= from) {
        return std::nullopt;
    }
    const auto cues = read_cues(ffmpeg, file.path, from, to - from, cancel);
    if (!cues) {
        return std::nullopt;
    }
    // Zero inside the break, otherwise the gap to its nearer edge: for a break from 88 to 89, t =
    // 90 gives 1 and t = 88.5 gives 0. On a tie the strict comparison below keeps the earlier
    // break in the list.
    const auto distance = [t](const Interval& b) {
        return t < b.start ? b.start - t : std::max(0.0, t - b.end);
    };
    std::optional<Interval> best;
    for (const Interval& b : black_and_silent(*cues, MIN_BREAK_S)) {
        if (distance(b) <= REFINE_REACH_S && (!best || distance(b) < distance(*best))) {
            best = b;
        }
    }
    return best;
}

struct Found {
    std::optional<Segment> segment;
    FindingConfidence confidence = FindingConfidence::Low;
    DetectNote note;
};

Found from_chapter(const QString& ffmpeg, const DetectInput& file, const Chapter& c, bool opening,
                   const std::atomic<bool>& cancel) {
    Found f;
    Segment s{std::max(0.0, c.start), std::min(file.duration, c.end)};
    bool snapped = false;
    if (opening) {
        s = snap_opening(s, snapped);
    } else {
        s = snap_ending(s, file.duration, snapped);
    }
    // The boundary inside the file: an opening's end, an ending's start.
    double& inner = opening ? s.end : s.start;
    const auto brk = break_near(ffmpeg, file, inner, cancel);
    if (brk) {
        // Moves the boundary only as far as the break's nearer edge: 90 with a break from 91 to 92
        // becomes 91, while 91.5 stays. `inner` refers into `s`, so this must precede the copy
        // into `f.segment`.
        inner = std::clamp(inner, brk->start, brk->end);
        f.confidence = FindingConfidence::High;
        f.note = detect_note(DetectNoteKind::ChapterWithBreak, opening);
        f.note.name = c.title;
    } else {
        f.note = detect_note(DetectNoteKind::Chapter, opening);
        f.note.name = c.title;
    }
    f.segment = s;
    return f;
}

// Confidence stays at the default Low, since a break alone does not show what lies before or after
// it. Unreadable cues end as not found, like a scan without a usable break.
Found from_breaks(const QString& ffmpeg, const DetectInput& file, bool opening,
                  const std::atomic<bool>& cancel) {
    Found f;
    const PrintWindow w = opening ? head_window(file.duration) : tail_window(file.duration);
    const double length = std::min(w.length, SINGLE_SCAN_S);
    const double from = opening ? 0.0 : file.duration - length;
    const auto cues =
        length > 0.0 ? read_cues(ffmpeg, file.path, from, length, cancel) : std::nullopt;
    if (cues) {
        const std::vector<Interval> breaks = black_and_silent(*cues, MIN_BREAK_S);
        if (opening) {
            // The first break starting at 15 s or later closes the opening, and the break itself
            // is included in the segment.
            for (const Interval& b : breaks) {
                if (b.start >= MIN_OPENING_S) {
                    f.segment = Segment{0.0, b.end};
                    break;
                }
            }
        } else {
            // Searched from the back, for the last break that leaves at least MIN_ENDING_S after
            // it: in a 1400 s file it must end by 1390.
            for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) {
                if (it->end <= file.duration - MIN_ENDING_S) {
                    f.segment = Segment{it->start, file.duration};
                    break;
                }
            }
        }
    }
    f.note = detect_note(f.segment ? DetectNoteKind::BreaksOnly : DetectNoteKind::NoChapterNorBreak,
                         opening);
    f.note.not_found = !f.segment;
    return f;
}

}  // namespace

SegmentFinding detect_single_file(const QString& ffmpeg, const DetectInput& file,
                                  const std::atomic<bool>& cancel,
                                  const std::function<void()>& step) {
    SegmentFinding out;
    out.path = file.path;
    out.duration = file.duration;
    // Written as a negation so that a NaN duration is caught too. `step` runs twice on this path
    // as on the normal one, and must not be empty.
    if (!(file.duration > 0.0)) {
        out.opening_note = detect_note(DetectNoteKind::DurationUnknown, true);
        out.opening_note.not_found = true;
        out.ending_note = out.opening_note;
        out.ending_note.opening = false;
        step();
        step();
        return out;
    }
    const std::vector<Chapter> chapters = read_chapters(ffmpeg, file.path, cancel);
    step();
    const Chapter* opening = nullptr;
    const Chapter* ending = nullptr;
    // The first opening chapter wins but the last ending one. The pointers refer into `chapters`,
    // which must stay unchanged until both are used.
    for (const Chapter& c : chapters) {
        const ChapterKind kind = chapter_kind(c.title);
        if (kind == ChapterKind::Opening && opening == nullptr) {
            opening = &c;
        } else if (kind == ChapterKind::Ending) {
            ending = &c;
        }
    }
    const Found o = opening != nullptr ? from_chapter(ffmpeg, file, *opening, true, cancel)
                                       : from_breaks(ffmpeg, file, true, cancel);
    const Found e = ending != nullptr ? from_chapter(ffmpeg, file, *ending, false, cancel)
                                      : from_breaks(ffmpeg, file, false, cancel);
    out.opening = o.segment;
    out.opening_confidence = o.confidence;
    out.opening_note = o.note;
    out.ending = e.segment;
    out.ending_confidence = e.confidence;
    out.ending_note = e.note;
    step();
    return out;
}

}  // namespace torvix
