/*
 * Works out which stretches of a file remain after cutting, and formats cut times for display.
 * kept_spans is the centre: it cleans the file's own cuts with sane_cuts, falls back to batch_span
 * when none are left, and otherwise merges them with the batch's head and tail.
 */
#include "core/file_cuts.h"

#include "core/batch_options.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace torvix {

namespace {

bool usable_time(double t) {
    return std::isfinite(t) && t >= 0.0;
}

// The batch's own head and tail cut, as before files had cuts of their own: from the head
// offset, at least MIN_KEPT_SPAN long; the whole file when the cut would consume it.
Segment batch_span(const BatchOptions& o, double duration) {
    const auto [head, tail] = trim_offsets(o);
    const double cut = head + tail;
    // Written as negated comparisons so that a NaN cut or duration also ends in the whole file.
    if (!(cut > 0.0) || !(cut < duration)) {
        return {0.0, duration};
    }
    return {head, head + std::max(MIN_KEPT_SPAN, duration - head - tail)};
}

}  // namespace

bool opening_is_head(const Segment& opening) {
    // An opening at 0.05 s counts as a head cut, one at exactly 0.1 s as a middle one.
    return opening.start < MIN_KEPT_SPAN;
}

std::optional<FileCuts> sane_cuts(const FileCuts& cuts) {
    FileCuts out;
    if (const auto& op = cuts.opening;
        op && usable_time(op->start) && usable_time(op->end) && op->end > op->start) {
        out.opening = op;
    }
    if (cuts.ending && usable_time(*cuts.ending)) {
        out.ending = cuts.ending;
    }
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

bool fast_cut_keeps_opening(const BatchOptions& o) {
    return run_mode(o) == RunMode::FastCut && o.encode.own_cuts && o.encode.own_cuts->opening &&
           !opening_is_head(*o.encode.own_cuts->opening);
}

std::vector<Segment> kept_spans(const BatchOptions& o, double duration) {
    if (!(duration > 0.0) || !std::isfinite(duration)) {
        return {};
    }
    const std::optional<FileCuts> own =
        o.encode.own_cuts ? sane_cuts(*o.encode.own_cuts) : std::nullopt;
    if (!own) {
        return {batch_span(o, duration)};
    }
    const auto [batch_head, batch_tail] = trim_offsets(o);
    double head = batch_head;
    std::optional<Segment> middle;
    if (own->opening) {
        if (opening_is_head(*own->opening)) {
            // The batch's head is replaced, not added to. A middle opening leaves it in force:
            // batch head 10 and opening 60 to 90 in a 600 s file keep 10 to 60 and 90 to 600.
            head = own->opening->end;
        } else if (run_mode(o) != RunMode::FastCut) {
            middle = own->opening;
        }
    }
    const double tail_start = own->ending ? *own->ending : duration - batch_tail;

    // What is left of [head, tail_start) once the middle opening is taken out.
    std::vector<Segment> pieces;
    if (middle) {
        // The min and max handle an opening that overlaps the head or tail. With head 10 and
        // opening 5 to 15 the first piece becomes 10 to 5, which the length test below drops, and
        // the second starts at 15.
        pieces = {{head, std::min(middle->start, tail_start)},
                  {std::max(head, middle->end), tail_start}};
    } else {
        pieces = {{head, tail_start}};
    }
    std::vector<Segment> kept;
    for (Segment s : pieces) {
        // Clamping comes before the length test, so an ending at 700 in a 600 s file simply means
        // 600.
        s.start = std::clamp(s.start, 0.0, duration);
        s.end = std::clamp(s.end, 0.0, duration);
        if (s.length() >= MIN_KEPT_SPAN) {
            kept.push_back(s);
        }
    }
    if (kept.empty()) {
        return {{0.0, duration}};
    }
    return kept;
}

double kept_total(const std::vector<Segment>& spans) {
    double total = 0.0;
    for (const Segment& s : spans) {
        total += s.length();
    }
    return total;
}

QString fmt_cut_time(double seconds) {
    // Rounding to tenths before splitting lets the carry reach the minutes: 59.96 becomes 600
    // tenths and reads "1:00". Negative and non-finite times read "0:00".
    const long long tenths =
        std::llround(std::max(0.0, std::isfinite(seconds) ? seconds : 0.0) * 10.0);
    const long long whole = tenths / 10;
    QString text =
        whole >= 3600 ? QStringLiteral("%1:%2:%3")
                            .arg(whole / 3600)
                            .arg(whole / 60 % 60, 2, 10, QChar(u'0'))
                            .arg(whole % 60, 2, 10, QChar(u'0'))
                      : QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar(u'0'));
    if (tenths % 10 != 0) {
        text += u'.' + QString::number(tenths % 10);
    }
    return text;
}

}  // namespace torvix
