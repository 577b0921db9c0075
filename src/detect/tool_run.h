#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace torvix {

// How a detection child (an ffmpeg decoding sound or reading cues) ended.
struct DetectRun {
    bool cancelled = false;
    bool failed = false;
    QString log;  // what it printed on its error channel (the cues live there), at most ~1 MB
    QString why;  // failed: the exit code and ffmpeg's last lines
};

// Runs `program` at low priority to its end. Standard output goes, chunk by chunk as it arrives,
// to `on_output` (when given; otherwise it is dropped). The cancel flag is read at least every
// 20 ms, even while the child is silent: a cancel kills and reaps it at once.
DetectRun run_detect_tool(const QString& program, const QStringList& args,
                          const std::atomic<bool>& cancel,
                          const std::function<void(const QByteArray&)>& on_output = {});

}  // namespace torvix
