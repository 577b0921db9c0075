#include "ffmpeg/batch_output.h"

#include <QRegularExpression>

namespace torvix {

namespace {

using RE = QRegularExpression;

// Input k's first line. The path is matched literally, so a name with a line break or with text
// that reads like another input's line cannot be taken for a description.
RE header_re(qsizetype k, const QString& path) {
    return RE(QStringLiteral("^Input #") + QString::number(k) + QStringLiteral(", [^\\n]*from '") +
                  RE::escape(path) + QStringLiteral("':\\r?$"),
              RE::MultilineOption);
}

// The end of the description whose first line ends at `from`: the start of the first line that
// does not open with a blank (ffmpeg indents every further line of a description, tag values
// included), or the end of the text.
qsizetype block_end(const QString& text, qsizetype from) {
    qsizetype eol = text.indexOf(QLatin1Char('\n'), from);
    while (eol >= 0) {
        const qsizetype next = eol + 1;
        if (next >= text.size()) {
            return text.size();
        }
        const QChar c = text.at(next);
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) {
            return next;
        }
        eol = text.indexOf(QLatin1Char('\n'), next);
    }
    return text.size();
}

// The description as a probe of the file alone prints it: input and stream numbers are #0.
QString as_first_input(const QString& block) {
    static const RE numbered(QStringLiteral("^(?:Input #|\\s+(?:Stream|Chapter) #)(\\d+)[,:]"),
                             RE::MultilineOption);
    QString out;
    out.reserve(block.size());
    qsizetype from = 0;
    auto it = numbered.globalMatch(block);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(block).mid(from, m.capturedStart(1) - from);
        out += QLatin1Char('0');
        from = m.capturedEnd(1);
    }
    out += QStringView(block).mid(from);
    return out;
}

}  // namespace

BatchOutput split_batch_output(const QString& text, const QStringList& paths, bool ended) {
    BatchOutput out;
    qsizetype consumed = 0;  // the end of the last complete description
    for (qsizetype k = 0; k < paths.size(); ++k) {
        const auto header = header_re(k, paths[k]).match(text, consumed);
        if (!header.hasMatch()) {
            break;
        }
        out.started = k + 1;
        const qsizetype end = block_end(text, header.capturedEnd());
        // The next input's first line, if it is there yet, shows this description is whole.
        const bool whole = ended || (k + 1 < paths.size() &&
                                     header_re(k + 1, paths[k + 1]).match(text, end).hasMatch());
        if (!whole) {
            break;
        }
        const qsizetype start = header.capturedStart();
        out.texts << text.mid(consumed, start - consumed) +
                         as_first_input(text.mid(start, end - start));
        consumed = end;
    }
    out.rest = text.mid(consumed);
    return out;
}

}  // namespace torvix
