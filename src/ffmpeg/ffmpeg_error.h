#pragma once

#include <QString>
#include <stdexcept>

namespace torvix {

// The engine's one error type for set-up failures (no ffmpeg, no duration, an unknown codec).
// The message is Chinese and is shown to the user as it is.
class FfmpegError : public std::runtime_error {
public:
    explicit FfmpegError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace torvix
