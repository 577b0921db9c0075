#pragma once

#include "core/json.h"

namespace torvix {

// Gathers the facts that decide whether the installed program can work and writes them to
// selftest.json in the contents folder. Returns the exit status: 0 report written and all well,
// 1 report written with a failure, 2 the report could not be written.
int run_selftest();

// The report itself (what run_selftest writes).
Json build_selftest_report();

}  // namespace torvix
