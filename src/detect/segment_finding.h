#pragma once

#include "core/segment.h"

#include <QString>
#include <optional>

namespace torvix {

// How sure the detection is of one boundary pair. Only High is applied without asking.
enum class FindingConfidence { Low, High };

// What the detection found in one file: its opening and its ending, each with how it was found
// ("与 5 个文件的片头吻合", "章节「Opening」", …) for the result list. Nothing found is an empty
// optional with the reason in the note.
struct SegmentFinding {
    QString path;
    double duration = 0.0;
    std::optional<Segment> opening;
    FindingConfidence opening_confidence = FindingConfidence::Low;
    QString opening_note;
    std::optional<Segment> ending;
    FindingConfidence ending_confidence = FindingConfidence::Low;
    QString ending_note;

    bool operator==(const SegmentFinding&) const = default;
};

}  // namespace torvix
