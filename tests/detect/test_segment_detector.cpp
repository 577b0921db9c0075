/*
 * Drives a SegmentDetector over two unrelated clips and checks what its signals deliver in a
 * normal run, a cancelled run and one whose detector is destroyed midway. The detection gets its
 * ffmpeg processes from a replaceable factory, so ChildWatch swaps that factory to act when a
 * child starts and to keep its process id for later checks. Each test clears the print cache
 * first, so that fingerprints kept from an earlier detection cannot stand in for the ffmpeg runs
 * it relies on.
 */
#include "detect/print_cache.h"
#include "detect/segment_detector.h"
#include "detect_fixture.h"
#include "ffmpeg/media_fixture.h"
#include "platform/child_process.h"
#include "table/detect_text.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <mutex>

namespace torvix {
namespace {

std::vector<DetectInput> unrelated_pair() {
    const test::DetectClips& c = test::detect_clips();
    return {{c.unrelated_a, 40.0}, {c.unrelated_b, 40.0}};
}

TEST(SegmentDetector, ReportsProgressAndFindingsOnItsOwnThread) {
    clear_print_cache();
    SegmentDetector detector(test::real_ffmpeg());
    QThread* signal_thread = nullptr;
    std::vector<SegmentFinding> findings;
    // Connected without a context object, the lambda runs on whichever thread emits, so the thread
    // it records is the emitting one.
    QObject::connect(&detector, &SegmentDetector::finished, [&](std::vector<SegmentFinding> f) {
        signal_thread = QThread::currentThread();
        findings = std::move(f);
    });
    QSignalSpy progress(&detector, &SegmentDetector::progress);
    QSignalSpy finished(&detector, &SegmentDetector::finished);
    ASSERT_TRUE(detector.start(unrelated_pair()));
    EXPECT_TRUE(detector.running());
    EXPECT_FALSE(detector.start(unrelated_pair()));  // one run at a time
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(detector.running());
    EXPECT_EQ(signal_thread, QThread::currentThread());
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].path, unrelated_pair()[0].path);
    EXPECT_EQ(detect_note_text(findings[1].opening_note),
              QStringLiteral("未找到：与其他文件没有共同的片头"));
    // Two steps for each of the two files.
    ASSERT_EQ(progress.size(), 4);
    EXPECT_EQ(progress.last().at(0).toInt(), 4);
    EXPECT_EQ(progress.last().at(1).toInt(), 4);
    // The detector can run again.
    EXPECT_TRUE(detector.start(unrelated_pair()));
    EXPECT_TRUE(finished.wait(60000));
}

// Records every child started and lets a test act the moment one runs.
class ChildWatch {
public:
    explicit ChildWatch(std::function<void()> on_start) : on_start_(std::move(on_start)) {
        previous_ = platform::set_child_process_factory([this] {
            auto p = std::make_unique<QProcess>();
            platform::prepare_child(*p);
            QProcess* raw = p.get();
            // The slot uses this watch, so the watch must outlive every child made through its
            // factory.
            QObject::connect(raw, &QProcess::started, [this, raw] {
                {
                    std::lock_guard<std::mutex> g(lock_);
                    pids_.push_back(raw->processId());
                }
                // Called after the lock is released, so a callback may call pids() without
                // deadlocking.
                on_start_();
            });
            return p;
        });
    }
    ~ChildWatch() { platform::set_child_process_factory(previous_); }
    std::vector<qint64> pids() {
        std::lock_guard<std::mutex> g(lock_);
        return pids_;
    }

private:
    std::function<void()> on_start_;
    platform::ChildProcessFactory previous_;
    std::mutex lock_;
    std::vector<qint64> pids_;
};

TEST(SegmentDetector, ACancelFinishesWithNothingAndLeavesNoFfmpeg) {
    clear_print_cache();
    SegmentDetector detector(test::real_ffmpeg());
    ChildWatch watch([&] { detector.cancel(); });
    QSignalSpy finished(&detector, &SegmentDetector::finished);
    ASSERT_TRUE(detector.start(unrelated_pair()));
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.at(0).at(0).value<std::vector<SegmentFinding>>().empty());
    // The first child's start sets the cancel, so the second file's ffmpeg never begins.
    ASSERT_EQ(watch.pids().size(), 1u);
    EXPECT_FALSE(test::process_exists(watch.pids()[0]));
}

TEST(SegmentDetector, DestroyingItMidRunStopsTheRunAndItsFfmpeg) {
    clear_print_cache();
    std::atomic<bool> started{false};
    // Declared before the detector, so an early return from a failed assertion destroys the
    // detector first, while the factory and its callback still exist.
    ChildWatch watch([&] { started.store(true); });
    auto detector = std::make_unique<SegmentDetector>(test::real_ffmpeg());
    ASSERT_TRUE(detector->start(unrelated_pair()));
    QTRY_VERIFY_WITH_TIMEOUT(started.load(), 60000);
    detector.reset();  // cancels and joins
    for (qint64 pid : watch.pids()) {
        EXPECT_FALSE(test::process_exists(pid)) << pid;
    }
    // Without a recorded child the loop above would pass having checked nothing.
    EXPECT_FALSE(watch.pids().empty());
}

}  // namespace
}  // namespace torvix
