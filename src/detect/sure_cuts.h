#pragma once

#include "core/file_cuts.h"
#include "detect/segment_finding.h"

namespace torvix {

// An ending cut runs to the end of the file: with more than this after the found ending (a scene
// after the credits) the cut is the user's choice, never a default.
inline constexpr double ENDING_TAIL_ALLOWANCE_S = 3.0;

// Whether a found boundary is applied without asking (the result list starts it checked): found
// with high confidence, and for the ending nothing worth keeping after it.
bool opening_is_sure(const SegmentFinding& f);
bool ending_is_sure(const SegmentFinding& f);

// The cuts a finding gives without asking: its sure opening and ending (empty when neither is).
FileCuts sure_cuts(const SegmentFinding& f);

}  // namespace torvix
