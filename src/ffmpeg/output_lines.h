#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace torvix {

// ffmpeg's output as text: UTF-8 with undecodable bytes dropped (not replaced).
QString decode_utf8_lossy(const QByteArray& bytes);

// Cuts a byte stream into lines. A line ends at LF, CR or CRLF (ffmpeg ends status lines with a
// bare CR); the unfinished tail is carried over to the next chunk. Empty lines are dropped, which
// also absorbs the LF of a CRLF pair split across two chunks.
class LineSplitter {
public:
    // The complete lines of `chunk` (with what was carried over), without their line ends.
    QStringList feed(const QByteArray& chunk);
    // What remains at the end of the stream (an unterminated last line), or nothing.
    QStringList finish();

private:
    QByteArray partial_;
};

}  // namespace torvix
