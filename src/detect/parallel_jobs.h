#pragma once

#include "core/parallel_jobs.h"

namespace torvix {

// How many ffmpeg children the detection runs at once by default: half of the processor's
// threads, at least one and at most four (each decode is one thread of its own).
inline int default_detect_workers() {
    return default_child_workers();
}

}  // namespace torvix
