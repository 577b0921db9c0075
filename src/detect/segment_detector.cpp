/*
 * Runs one detection at a time on a worker thread and brings progress and result back as calls
 * queued to the owner's thread. The worker does not touch running_ directly, so that flag needs no
 * lock, while cancel_ is shared and therefore atomic.
 */
#include "detect/segment_detector.h"

#include <QMetaObject>

namespace torvix {

SegmentDetector::SegmentDetector(QString ffmpeg, QObject* parent)
    : QObject(parent), ffmpeg_(std::move(ffmpeg)) {}

SegmentDetector::~SegmentDetector() {
    // Set before joining, or destruction would wait for the whole run. The join itself is needed
    // because destroying a joinable std::thread terminates the program.
    cancel_.store(true);
    join();
}

void SegmentDetector::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool SegmentDetector::start(const std::vector<DetectInput>& files) {
    if (running_) {
        return false;
    }
    join();  // a thread that ended but whose finished() was already delivered
    cancel_.store(false);
    running_ = true;
    thread_ = std::thread([this, files] {
        const auto report = [this](int done, int total) {
            // Queued to the owner's thread; posted events die with the detector.
            QMetaObject::invokeMethod(
                this, [this, done, total] { emit progress(done, total); }, Qt::QueuedConnection);
        };
        std::vector<SegmentFinding> found = detect_segments(ffmpeg_, files, cancel_, report);
        QMetaObject::invokeMethod(
            this,
            [this, found = std::move(found)] {
                // Cleared before the signal so that a slot connected to finished() can start the
                // next run.
                running_ = false;
                emit finished(found);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void SegmentDetector::cancel() {
    cancel_.store(true);
}

}  // namespace torvix
