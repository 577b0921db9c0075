/*
 * Turns a finding into default cuts, leaving out each side that is not sure.
 */
#include "detect/sure_cuts.h"

namespace torvix {

bool opening_is_sure(const SegmentFinding& f) {
    return f.opening && f.opening_confidence == FindingConfidence::High;
}

bool ending_is_sure(const SegmentFinding& f) {
    if (!f.ending || f.ending_confidence != FindingConfidence::High) {
        return false;
    }
    // An unknown duration passes unmeasured; at 1400 s, an ending stopping at 1397 passes, one at
    // 1396 does not.
    return !(f.duration > 0.0) || f.duration - f.ending->end <= ENDING_TAIL_ALLOWANCE_S;
}

FileCuts sure_cuts(const SegmentFinding& f) {
    FileCuts cuts;
    if (opening_is_sure(f)) {
        cuts.opening = *f.opening;
    }
    if (ending_is_sure(f)) {
        cuts.ending = f.ending->start;
    }
    return cuts;
}

}  // namespace torvix
