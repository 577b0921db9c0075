#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace torvix {

// ffmpeg's output as text: UTF-8 with undecodable bytes dropped (not replaced).
QString decode_utf8_lossy(const QByteArray& bytes);

// The longest line kept, in bytes: ffmpeg's own lines are far shorter; a program that prints
// megabytes without a line end must not grow the buffer without limit.
inline constexpr qsizetype MAX_LINE_BYTES = 4096;

// Cuts a byte stream into lines. A line ends at LF, CR or CRLF (ffmpeg ends status lines with a
// bare CR); the unfinished tail is carried over to the next chunk. Empty lines are dropped, which
// also absorbs the LF of a CRLF pair split across two chunks. A line longer than MAX_LINE_BYTES
// keeps its first MAX_LINE_BYTES bytes (cut at a character boundary) and "…".
class LineSplitter {
public:
    // The complete lines of `chunk` (with what was carried over), without their line ends.
    QStringList feed(const QByteArray& chunk);
    // What remains at the end of the stream (an unterminated last line), or nothing.
    QStringList finish();

private:
    // Adds to the line being read, up to MAX_LINE_BYTES.
    void append(const char* bytes, qsizetype n);

    QByteArray partial_;
    bool overlong_ = false;  // the line being read passed MAX_LINE_BYTES: its rest is dropped
};

}  // namespace torvix
