#pragma once

namespace torvix::platform {

// Keeps Qt's regular expressions from making per-thread objects that a MinGW program cannot
// destroy safely. Call first thing in main, before any thread starts and before the first
// regular expression is matched.
//
// Why: with MinGW-w64's emulated TLS (GCC 12, winpthreads), a thread_local object with a
// destructor is destroyed when its thread ends only after the emulated TLS has freed the
// object's storage: winpthreads runs its key cleanups in key order, and libgcc's TLS key comes
// before libstdc++'s list of thread_local destructors. Qt's QRegularExpression keeps one such
// object, the JIT stack a thread makes when a match outgrows PCRE's default one. Its
// destructor then reads freed memory and faults inside winpthreads' thread-exit callback,
// which leaves winpthreads' key lock taken, and at exit the program waits for that lock in
// libstdc++'s DLL_PROCESS_DETACH for ever (a real Windows fails the same way, it is the
// runtime's order, not Wine's). Without the JIT, PCRE needs no such stack; the interpreter is
// fast enough for the short lines this program matches. An explicit QT_ENABLE_REGEXP_JIT in
// the environment is left as it is.
//
// On Linux nothing is done: glibc destroys thread_local objects before it frees their storage.
void avoid_thread_local_regex_stacks();

}  // namespace torvix::platform
