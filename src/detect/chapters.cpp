/*
 * Reads a file's chapters by having ffmpeg write its metadata as text, then parsing that text line
 * by line into titles and times in seconds. Sorting a title into opening, ending or other is a
 * separate step that needs only the title.
 */
#include "detect/chapters.h"

#include "ffmpeg/tool_child.h"

#include <QRegularExpression>

namespace torvix {

std::vector<Chapter> parse_ffmetadata_chapters(const QString& text) {
    std::vector<Chapter> out;
    bool in_chapter = false;
    double num = 1.0;
    double den = 1000.0;
    qint64 start = 0;
    qint64 end = 0;
    QString title;
    // Stores the chapter being read, if there is one. Times are ticks multiplied by the time base:
    // START=90000 at 1/1000 is 90 s. A denominator of zero or less drops the chapter instead of
    // dividing by it.
    const auto close = [&] {
        if (in_chapter && den > 0.0) {
            out.push_back({start * num / den, end * num / den, title});
        }
        in_chapter = false;
    };
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // The format has no end mark for a section, so the next header closes the chapter before
        // it. A header other than [CHAPTER] leaves in_chapter false, which keeps that section's
        // keys out.
        if (line.startsWith(QLatin1Char('['))) {
            close();
            if (line == QStringLiteral("[CHAPTER]")) {
                in_chapter = true;
                // Reset for each chapter so that one without a TIMEBASE line does not inherit the
                // previous one's.
                num = 1.0;
                den = 1000.0;
                start = end = 0;
                title.clear();
            }
            continue;
        }
        // Skips the keys ahead of the first chapter, such as the title of the file itself.
        if (!in_chapter) {
            continue;
        }
        // Splits at the first '=', so one inside a title stays in the value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            continue;
        }
        // Keys are compared in upper case because ffmpeg writes "title" in lower case next to
        // "START" and "END".
        const QString key = line.left(eq).toUpper();
        const QString value = line.mid(eq + 1);
        if (key == QStringLiteral("TIMEBASE")) {
            const QStringList parts = value.split(QLatin1Char('/'));
            if (parts.size() == 2) {
                num = parts[0].toDouble();
                den = parts[1].toDouble();
            }
        } else if (key == QStringLiteral("START")) {
            start = value.toLongLong();
        } else if (key == QStringLiteral("END")) {
            end = value.toLongLong();
        } else if (key == QStringLiteral("TITLE")) {
            // ffmetadata escapes '=', ';', '#', '\' and newlines with a backslash.
            title.clear();
            for (qsizetype i = 0; i < value.size(); ++i) {
                if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
                    ++i;
                }
                title += value[i];
            }
        }
    }
    // No header follows the last chapter, so it would be lost without this call.
    close();
    return out;
}

ChapterKind chapter_kind(const QString& title) {
    // A word at the title's start, not followed by a letter: "OP1" and "Opening Theme" are
    // openings, "Operation" and "Edward" are not.
    static const QRegularExpression opening(
        QStringLiteral(
            R"(^\W*(?:op|opening|intro|introduction|片头|片頭|序幕|オープニング)(?![a-z]))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ending(
        QStringLiteral(
            R"(^\W*(?:ed|ending|end\s*credits|credits|outro|片尾|エンディング|スタッフ)(?![a-z]))"),
        QRegularExpression::CaseInsensitiveOption);
    // Openings are tried first, so "Opening Credits" and "OP/ED" both count as openings.
    if (opening.match(title).hasMatch()) {
        return ChapterKind::Opening;
    }
    if (ending.match(title).hasMatch()) {
        return ChapterKind::Ending;
    }
    return ChapterKind::Other;
}

std::vector<Chapter> read_chapters(const QString& ffmpeg, const QString& path,
                                   const std::atomic<bool>& cancel) {
    const ToolChildRun run = run_tool_child(
        ffmpeg,
        {"-hide_banner", "-nostdin", "-loglevel", "error", "-i", path, "-f", "ffmetadata", "-"},
        cancel);
    // A failed or cancelled run gives the same empty list as a file without chapters, so callers
    // cannot tell them apart.
    if (run.cancelled || run.failed) {
        return {};
    }
    return parse_ffmetadata_chapters(QString::fromUtf8(run.output));
}

}  // namespace torvix
