#pragma once

namespace torvix::platform {

// Hands memory the program has freed back to the system. A worker thread that builds and drops
// large temporary data (the sort keys of a 100,000-row list) leaves it in its own allocator
// arena, where the rest of the program cannot reuse it; the process keeps it for its lifetime.
// Cheap enough to call after such a job, not in a loop.
void return_freed_memory();

}  // namespace torvix::platform
