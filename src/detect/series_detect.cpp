#include "detect/audio_print.h"
#include "detect/boundary_cues.h"
#include "detect/log_category.h"
#include "detect/print_cache.h"
#include "detect/print_match.h"
#include "detect/segment_detect.h"
#include "detect/series_match.h"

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
    QString why;  // why a print is missing
};

std::optional<AudioPrint> print_of(const QString& ffmpeg, const DetectInput& file,
                                   const PrintWindow& window, const std::atomic<bool>& cancel,
                                   QString& why) {
    if (auto kept = cached_print(file.path, window)) {
        return kept;
    }
    auto print = fingerprint_file(ffmpeg, file.path, window, cancel, why);
    if (print) {
        keep_print(file.path, window, *print);
    } else if (!cancel.load()) {
        qCInfo(log_detect).noquote() << "no fingerprint of" << file.path << why;
    }
    return print;
}

// Where a shared run's sound begins and ends relative to the times of its first and last
// values, measured on generated episodes (AAC, MP3 and Opus, levels ±6 dB) with the default
// rules: the first equal value lies ~0.65 s before the shared sound, the last ~1.15 s before
// its end. A run that reaches the first or last value of either window was cut by the window,
// not by the sound: its sound reaches the window's edge.
constexpr double RUN_START_LEAD_S = 0.65;
constexpr double RUN_END_LEAD_S = 1.15;

struct RunEdges {
    bool at_start = false;  // the run begins at the first value of a window
    bool at_end = false;    // the run ends at the last value of a window
};

Segment run_segment(const AudioPrint& p, int begin, int length, RunEdges edges) {
    const int last = begin + length - 1;
    return {edges.at_start ? p.time_of(begin) : p.time_of(begin) + RUN_START_LEAD_S,
            edges.at_end ? p.time_of(last) + p.span : p.time_of(last) + RUN_END_LEAD_S};
}

struct PairResult {
    std::optional<Segment> in_a;
    std::optional<Segment> in_b;
};

// Matches two head windows (`opening`) or two tail windows.
PairResult match_pair(const AudioPrint& a, const AudioPrint& b, bool opening) {
    const double min_length = opening ? MIN_OPENING_S : MIN_ENDING_S;
    const MatchRules rules;
    const int min_points =
        std::max(1, static_cast<int>(std::floor((min_length - a.span) / a.step)));
    const auto run = shared_run(a.values, b.values, min_points, rules);
    if (!run || run_cut_by_window(*run, static_cast<int>(a.values.size()),
                                  static_cast<int>(b.values.size()), opening)) {
        return {};
    }
    const int last_a = run->a_begin + run->length - 1;
    const int last_b = run->b_begin + run->length - 1;
    const RunEdges edges{run->a_begin == 0 || run->b_begin == 0,
                         last_a == static_cast<int>(a.values.size()) - 1 ||
                             last_b == static_cast<int>(b.values.size()) - 1};
    const Segment sa = run_segment(a, run->a_begin, run->length, edges);
    const Segment sb = run_segment(b, run->b_begin, run->length, edges);
    if (sa.length() < min_length) {
        return {};
    }
    return {sa, sb};
}

QString tenths(double seconds) {
    return QString::number(std::ceil(seconds * 10.0 - 1e-9) / 10.0, 'f', 1);
}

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

// Decides one kind of segment of one file from its pair matches.
struct Decided {
    std::optional<Segment> segment;
    FindingConfidence confidence = FindingConfidence::Low;
    QString note;
};

Decided decide(const QString& ffmpeg, const DetectInput& file, const std::vector<Segment>& matches,
               int others, bool opening, const std::atomic<bool>& cancel) {
    const QString what = opening ? QStringLiteral("片头") : QStringLiteral("片尾");
    Decided d;
    const SeriesVote vote = vote_segment(matches, others);
    if (!vote.segment) {
        d.note = vote.matched == 0
                     ? QStringLiteral("未找到：与其他文件没有共同的%1").arg(what)
                     : QStringLiteral("未找到：只与 %1 个文件有共同的%2（共 %3 个其他文件）")
                           .arg(vote.matched)
                           .arg(what)
                           .arg(others);
        return d;
    }
    bool start_snapped = false;
    bool end_snapped = false;
    Segment s = *vote.segment;
    s.start = std::max(0.0, s.start);
    s.end = std::min(file.duration, s.end);
    s = snap_opening(s, start_snapped);
    s = snap_ending(s, file.duration, end_snapped);
    if (!start_snapped) {
        s.start = refine(ffmpeg, file, s.start, cancel);
    }
    if (!end_snapped) {
        s.end = refine(ffmpeg, file, s.end, cancel);
    }
    const Agreement agree = agreement(matches, s, start_snapped, end_snapped, file.duration);
    d.segment = s;
    if (agree.count * 2 >= others) {
        d.confidence = FindingConfidence::High;
        d.note = QStringLiteral("与 %1 个文件的%2吻合（误差 ≤ %3 秒）")
                     .arg(agree.count)
                     .arg(what)
                     .arg(tenths(agree.worst));
    } else {
        d.note = QStringLiteral("与 %1 个文件的%2相似，但只有 %3 个的边界相差不超过 1 秒")
                     .arg(vote.matched)
                     .arg(what)
                     .arg(agree.count);
    }
    return d;
}

}  // namespace

std::vector<SegmentFinding> detect_series(const QString& ffmpeg,
                                          const std::vector<DetectInput>& files,
                                          const std::atomic<bool>& cancel,
                                          const std::function<void()>& step) {
    const std::size_t n = files.size();
    std::vector<FilePrints> prints(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (files[i].duration > 0.0) {
            prints[i].head =
                print_of(ffmpeg, files[i], head_window(files[i].duration), cancel, prints[i].why);
            prints[i].tail =
                print_of(ffmpeg, files[i], tail_window(files[i].duration), cancel, prints[i].why);
        } else {
            prints[i].why = QStringLiteral("时长未知");
        }
        if (cancel.load()) {
            return {};
        }
        step();
    }

    std::vector<std::vector<Segment>> openings(n);
    std::vector<std::vector<Segment>> endings(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (cancel.load()) {
                return {};
            }
            if (prints[i].head && prints[j].head) {
                const PairResult r = match_pair(*prints[i].head, *prints[j].head, true);
                if (r.in_a) {
                    openings[i].push_back(*r.in_a);
                    openings[j].push_back(*r.in_b);
                }
            }
            if (prints[i].tail && prints[j].tail) {
                const PairResult r = match_pair(*prints[i].tail, *prints[j].tail, false);
                if (r.in_a) {
                    endings[i].push_back(*r.in_a);
                    endings[j].push_back(*r.in_b);
                }
            }
        }
    }

    std::vector<SegmentFinding> out(n);
    const int others = static_cast<int>(n) - 1;
    for (std::size_t i = 0; i < n; ++i) {
        SegmentFinding& f = out[i];
        f.path = files[i].path;
        f.duration = files[i].duration;
        if (!prints[i].head || !prints[i].tail) {
            f.opening_note = f.ending_note = QStringLiteral("未找到：") + prints[i].why;
        }
        if (prints[i].head) {
            const Decided o = decide(ffmpeg, files[i], openings[i], others, true, cancel);
            f.opening = o.segment;
            f.opening_confidence = o.confidence;
            f.opening_note = o.note;
        }
        if (prints[i].tail) {
            const Decided e = decide(ffmpeg, files[i], endings[i], others, false, cancel);
            f.ending = e.segment;
            f.ending_confidence = e.confidence;
            f.ending_note = e.note;
        }
        if (cancel.load()) {
            return {};
        }
        step();
    }
    return out;
}

}  // namespace torvix
