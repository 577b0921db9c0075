#pragma once

#include "detect/segment_detect.h"

#include <QObject>
#include <atomic>
#include <thread>
#include <vector>

namespace torvix {

// Runs detect_segments on a thread of its own. progress() and finished() arrive on the thread
// that owns the detector (the GUI thread). A cancelled run finishes with an empty list.
// Destroying the detector cancels a run and waits for its thread (its ffmpeg children are
// killed at once).
class SegmentDetector : public QObject {
    Q_OBJECT

public:
    explicit SegmentDetector(QString ffmpeg, QObject* parent = nullptr);
    ~SegmentDetector() override;

    // Starts a run over `files`. False (and nothing starts) while a run is going.
    bool start(const std::vector<DetectInput>& files);
    // Asks the running detection to stop; finished() follows with an empty list.
    void cancel();
    bool running() const { return running_; }

signals:
    void progress(int done, int total);
    void finished(std::vector<torvix::SegmentFinding> findings);

private:
    void join();

    QString ffmpeg_;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
    bool running_ = false;
};

}  // namespace torvix
