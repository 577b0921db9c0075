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

}  // namespace

TEST(ReturnFreedMemory, PagesAWorkerFreedLeaveTheProcess) {
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer replaces the allocator and keeps freed blocks in its quarantine, so there is
    // nothing of the C library's to hand back in that build.
    GTEST_SKIP() << "AddressSanitizer's allocator keeps freed memory in quarantine";
#endif
#ifdef Q_OS_WIN
    // The Windows twin can only ask the C runtime to compact its heap (_heapmin): pages between
    // live blocks stay committed to the process heap (Wine's and Windows' alike), so there is no
    // drop to measure here.
    GTEST_SKIP() << "Windows' process heap keeps pages between live blocks committed";
#endif
    // Many small blocks, as sort keys are: each below the size the allocator would map on its own.
    // With a few of them still alive the arena cannot shrink from its end, so the free pages
    // between them stay with the process until they are handed back.
    constexpr int BLOCKS = 400000;
    constexpr int KEPT_EVERY = 100;  // one block in a hundred outlives the job, as its result does
    std::vector<std::unique_ptr<char[]>> kept;
    std::thread worker([&kept] {
        std::vector<std::unique_ptr<char[]>> blocks;
        blocks.reserve(BLOCKS);
        for (int i = 0; i < BLOCKS; ++i) {
            blocks.emplace_back(new char[200]);
            blocks.back()[0] = static_cast<char>(i);  // touched, so resident
        }
        for (int i = 0; i < BLOCKS; i += KEPT_EVERY) {
            kept.push_back(std::move(blocks[static_cast<size_t>(i)]));
        }
    });
    worker.join();
    const long long before = resident_bytes();
    ASSERT_GT(before, 0);
    torvix::platform::return_freed_memory();
    const long long after = resident_bytes();
    // 400,000 blocks of 200 bytes are about 80 MB; most of it must go.
    EXPECT_LT(after, before - 40LL * 1024 * 1024)
        << "resident before " << before << " after " << after;
}
