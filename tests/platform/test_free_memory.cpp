// Memory a worker thread freed goes back to the system once asked, instead of staying in the
// thread's allocator arena for the rest of the program's life.

#include "platform/free_memory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <memory>
#include <thread>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
// after windows.h, whose types it uses
#include <psapi.h>
#endif

namespace {

// The pages the process holds in memory, in bytes.
long long resident_bytes() {
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS c{};
    GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
    return static_cast<long long>(c.WorkingSetSize);
#else
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : -1;
#endif
}

// Many small blocks, as sort keys are: each below the size the allocator would map on its own.
// One in a hundred outlives the job, as its result does, so the heap cannot shrink from its end.
constexpr int BLOCKS = 400000;
constexpr int KEPT_EVERY = 100;
constexpr long long JOB_BYTES = 40LL * 1024 * 1024;  // half of what the blocks take

using Blocks = std::vector<std::unique_ptr<char[]>>;

Blocks make_blocks() {
    Blocks blocks;
    blocks.reserve(BLOCKS);
    for (int i = 0; i < BLOCKS; ++i) {
        blocks.emplace_back(new char[200]);
        blocks.back()[0] = static_cast<char>(i);  // touched, so resident
    }
    return blocks;
}

// Runs the job on a worker thread and returns the blocks it kept.
Blocks worker_job() {
    Blocks kept;
    std::thread worker([&kept] {
        Blocks blocks = make_blocks();
        for (int i = 0; i < BLOCKS; i += KEPT_EVERY) {
            kept.push_back(std::move(blocks[static_cast<size_t>(i)]));
        }
    });
    worker.join();
    return kept;
}

}  // namespace

#ifndef Q_OS_WIN
TEST(ReturnFreedMemory, PagesAWorkerFreedLeaveTheProcess) {
    // glibc (and the address sanitizer's allocator) keep a worker's freed blocks in that thread's
    // arena until they are handed back.
    const Blocks kept = worker_job();
    const long long before = resident_bytes();
    ASSERT_GT(before, 0);
    torvix::platform::return_freed_memory();
    const long long after = resident_bytes();
    EXPECT_LT(after, before - JOB_BYTES) << "resident before " << before << " after " << after;
}
#else
TEST(ReturnFreedMemory, WhatAWorkerFreedServesTheRestOfTheProgram) {
    // One process heap serves every thread: after the call, the same amount allocated again on
    // this thread comes out of what the worker freed instead of new pages.
    const Blocks kept = worker_job();
    torvix::platform::return_freed_memory();
    const long long before = resident_bytes();
    ASSERT_GT(before, 0);
    const Blocks again = make_blocks();
    const long long after = resident_bytes();
    EXPECT_LT(after, before + JOB_BYTES) << "resident before " << before << " after " << after;
}
#endif
