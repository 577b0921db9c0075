#pragma once

#include "core/segment.h"

#include <QString>

#include <optional>
#include <vector>

namespace torvix {

struct BatchOptions;

// Shorter than this, a stretch between two cuts is not worth keeping (a frame or two), and an
// opening that starts this close to 0 is a head cut.
inline constexpr double MIN_KEPT_SPAN = 0.1;

// A file's own cuts, which take the place of the batch's head and tail for that file.
// `opening`: from 0 it is the head; later (after a cold open) it is a stretch removed from the
// middle. `ending`: everything from this time to the end. Either may be absent: then the batch's
// own head or tail applies.
struct FileCuts {
    std::optional<Segment> opening;
    std::optional<double> ending;

    bool empty() const { return !opening && !ending; }
    bool operator==(const FileCuts&) const = default;
};

// Whether the opening starts at the file's start, so that removing it is a head cut.
bool opening_is_head(const Segment& opening);

// The cuts with anything that is not a number, negative, or empty left out; nothing when nothing
// is left.
std::optional<FileCuts> sane_cuts(const FileCuts& cuts);

// The stretches of a file of `duration` seconds that an encode keeps, in order: the whole file
// minus the head, the tail and a middle opening. The file's own cuts (o.own_cuts) replace the
// batch's head and tail part by part. A fast cut cannot remove a middle stretch, so there the
// opening in the middle stays. Cuts that would leave nothing are not applied (the whole file is
// kept); nothing when the duration is unknown.
std::vector<Segment> kept_spans(const BatchOptions& o, double duration);

// The total length of `spans`.
double kept_total(const std::vector<Segment>& spans);

// Whether the fast cut leaves a middle opening of these options in place.
bool fast_cut_keeps_opening(const BatchOptions& o);

// A time of a cut as the user reads it: m:ss, h:mm:ss from an hour on, with tenths when it
// falls between whole seconds ("1:30", "1:02:03", "0:07.5").
QString fmt_cut_time(double seconds);

}  // namespace torvix
