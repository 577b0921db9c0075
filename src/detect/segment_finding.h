#pragma once

#include "core/segment.h"
#include "detect/detect_note.h"

#include <QString>
#include <optional>

namespace torvix {

// How sure the detection is of one boundary pair. Only High is applied without asking.
enum class FindingConfidence { Low, High };

// What the detection found in one file: its opening and its ending, each with how it was found
// (so many files agree, a chapter, …) for the result list. Nothing found is an empty optional
// with the reason in the note.
struct SegmentFinding {
    QString path;
    double duration = 0.0;
    std::optional<Segment> opening;
    FindingConfidence opening_confidence = FindingConfidence::Low;
    DetectNote opening_note;
    std::optional<Segment> ending;
    FindingConfidence ending_confidence = FindingConfidence::Low;
    DetectNote ending_note;

    bool operator==(const SegmentFinding&) const = default;
};

}  // namespace torvix
