/*
 * Turns raw process output into text lines. feed() adds each piece of a chunk to partial_ through
 * append() and emits a line at each line end, so the state left in partial_ and overlong_ carries
 * over to the next call. finish() must come after the last chunk, or an unterminated last line is
 * lost.
 */
#include "ffmpeg/output_lines.h"

#include <QStringDecoder>

namespace torvix {

QString decode_utf8_lossy(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInvalidToNull);
    QString text = decoder(bytes);
    // The decoder turns undecodable bytes into U+0000, so this removal drops them together with
    // any real NUL in the input.
    text.remove(QChar(u'\0'));
    return text;
}

namespace {

// The line as text, marked when its end was dropped.
QString line_text(const QByteArray& bytes, bool cut) {
    QString text = decode_utf8_lossy(bytes);
    if (cut) {
        text += QChar(u'…');
    }
    return text;
}

}  // namespace

void LineSplitter::append(const char* bytes, qsizetype n) {
    if (overlong_) {
        return;
    }
    partial_.append(bytes, n);
    if (partial_.size() > MAX_LINE_BYTES) {
        // Cut before a UTF-8 continuation byte so no character is split.
        qsizetype keep = MAX_LINE_BYTES;
        // partial_.at(keep) is the first byte dropped. A three-byte character starting at 4095 has
        // a continuation byte at 4096, so keep steps back to 4095.
        while (keep > 0 && (static_cast<unsigned char>(partial_.at(keep)) & 0xC0) == 0x80) {
            --keep;
        }
        partial_.truncate(keep);
        overlong_ = true;
    }
}

QStringList LineSplitter::feed(const QByteArray& chunk) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const char c = chunk.at(i);
        if (c != '\n' && c != '\r') {
            continue;
        }
        append(chunk.constData() + start, i - start);
        if (!partial_.isEmpty()) {
            lines << line_text(partial_, overlong_);
        }
        partial_.clear();
        overlong_ = false;
        start = i + 1;
    }
    append(chunk.constData() + start, chunk.size() - start);
    return lines;
}

QStringList LineSplitter::finish() {
    QStringList lines;
    if (!partial_.isEmpty()) {
        lines << line_text(partial_, overlong_);
    }
    partial_.clear();
    overlong_ = false;
    return lines;
}

}  // namespace torvix
