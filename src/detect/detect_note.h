#pragma once

#include "core/failure.h"

#include <QString>

namespace torvix {

// What the detection says of one boundary or one file, as a kind and its figures; the words are
// made where they are shown (table/detect_text.h), in the reader's language.
enum class DetectNoteKind {
    None,
    Cancelled,          // the reading was stopped
    SoundUnreadable,    // ffmpeg could not decode the sound: `failure`
    NoSound,            // the file has no sound to read
    DurationUnknown,    // the file's length is not known
    NoneShared,         // no other file shares this part
    FewShared,          // only `count` of `others` other files share it
    Matched,            // `count` files agree, within `seconds`
    Similar,            // `others` files share it, only `count` with the boundary within a second
    ChapterWithBreak,   // the chapter `name`, with black and silence at its boundary
    Chapter,            // the chapter `name`
    BreaksOnly,         // a black and silent stretch, no file to compare nor chapter
    NoChapterNorBreak,  // no file to compare, no chapter, no black and silent stretch
};

struct DetectNote {
    DetectNoteKind kind = DetectNoteKind::None;
    bool not_found = false;  // nothing found, for this reason
    bool opening = true;     // of the opening, else of the ending
    int count = 0;
    int others = 0;
    double seconds = 0.0;
    QString name;
    Failure failure;

    bool operator==(const DetectNote&) const = default;
};

inline DetectNote detect_note(DetectNoteKind kind, bool opening = true) {
    DetectNote n;
    n.kind = kind;
    n.opening = opening;
    return n;
}

// What a boundary moved to.
enum class CueKind { None, Silence, Black, Cut };

}  // namespace torvix
