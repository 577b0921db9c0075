#include "ffmpeg/output_lines.h"

#include <QStringDecoder>

namespace torvix {

QString decode_utf8_lossy(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInvalidToNull);
    QString text = decoder(bytes);
    text.remove(QChar(u'\0'));
    return text;
}

QStringList LineSplitter::feed(const QByteArray& chunk) {
    partial_.append(chunk);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < partial_.size(); ++i) {
        const char c = partial_.at(i);
        if (c == '\n' || c == '\r') {
            if (i > start) {
                lines << decode_utf8_lossy(partial_.mid(start, i - start));
            }
            start = i + 1;
        }
    }
    partial_.remove(0, start);
    return lines;
}

QStringList LineSplitter::finish() {
    QStringList lines;
    if (!partial_.isEmpty()) {
        lines << decode_utf8_lossy(partial_);
        partial_.clear();
    }
    return lines;
}

}  // namespace torvix
