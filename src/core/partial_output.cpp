#include "core/partial_output.h"

#include "core/log_category.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace torvix {

namespace {

// A file name holds 255 bytes on Linux (Windows counts 255 UTF-16 units, never more than the
// UTF-8 bytes), and a two-pass encode adds its longest statistics suffix,
// ".pass-0.log.mbtree.temp", to the temporary name.
constexpr qsizetype PARTIAL_NAME_MAX = 255 - 23;

// The longest start of `text` whose UTF-8 takes at most `bytes`, never half a character.
QString utf8_prefix(const QString& text, qsizetype bytes) {
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype size = text.mid(end, units).toUtf8().size();
        if (used + size > bytes) {
            break;
        }
        used += size;
        end += units;
    }
    return text.left(end);
}

}  // namespace

QString partial_output_path(const QString& final_path) {
    const QFileInfo info(final_path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString mark = QString::fromLatin1(PARTIAL_MARK);
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    QString partial = u'.' + stem + mark + ext;
    if (partial.toUtf8().size() > PARTIAL_NAME_MAX) {
        // The final name keeps every byte; the temporary one is cut to fit, and a digest of the
        // whole name keeps it apart from another name cut to the same start.
        const QString tag =
            u'~' +
            QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256)
                                    .toHex()
                                    .left(8));
        const qsizetype room =
            PARTIAL_NAME_MAX - 1 - tag.size() - mark.size() - ext.toUtf8().size();
        partial = u'.' + utf8_prefix(stem, room) + tag + mark + ext;
    }
    return QDir(info.path()).filePath(partial);
}

// The pattern spells out the text of PARTIAL_MARK itself, so changing the constant means changing
// both. It is anchored at both ends: a name without the leading dot does not match.
bool is_partial_output_name(const QString& file_name) {
    // The temporary output itself, or the statistics a two-pass encode keeps beside it
    // (x264 and VP9: ".pass-0.log" and ".pass-0.log.mbtree"; x265: ".pass.x265" and
    // ".pass.x265.cutree"; each also as ".temp" while the first pass writes it).
    static const QRegularExpression re(QStringLiteral(
        R"(^\..+\.torvix-part(\.[^.]+)?(\.pass(-\d+\.log(\.mbtree)?|\.x265(\.cutree)?)(\.temp)?)?$)"));
    return re.match(file_name).hasMatch();
}

int remove_pass_logs(const QString& partial_path) {
    const QFileInfo partial(partial_path);
    const QDir folder(partial.path());
    // The full temporary name plus ".pass" limits the deletion to this one output's statistics;
    // the temporary output itself does not start with that prefix and stays.
    const QString prefix = partial.fileName() + QStringLiteral(".pass");
    // Listed, not globbed: a name may hold the wildcards' own brackets.
    const QStringList names =
        folder.entryList({QStringLiteral(".*") + QString::fromLatin1(PARTIAL_MARK) + u'*'},
                         QDir::Files | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString& name : names) {
        if (name.startsWith(prefix) && is_partial_output_name(name) &&
            QFile::remove(folder.filePath(name))) {
            ++removed;
            qCInfo(log_core).noquote()
                << "leftover pass statistics deleted:" << folder.filePath(name);
        }
    }
    return removed;
}

int remove_leftover_partials(const QString& dir,
                             const std::function<bool(const QString& path)>& keep) {
    const QDir folder(dir);
    // QDir::Hidden is needed because dot files count as hidden on Linux and would otherwise not be
    // listed.
    const QStringList names =
        folder.entryList({QStringLiteral(".*") + QString::fromLatin1(PARTIAL_MARK) + u'*'},
                         QDir::Files | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString& name : names) {
        if (!is_partial_output_name(name)) {
            continue;
        }
        const QString path = folder.filePath(name);
        // An empty `keep` spares nothing.
        if (keep && keep(path)) {
            continue;
        }
        // A failed deletion is logged and left out of the count, and the loop goes on with the
        // next name.
        if (QFile::remove(path)) {
            ++removed;
            qCInfo(log_core).noquote() << "leftover temporary output deleted:" << path;
        } else {
            qCWarning(log_core).noquote() << "leftover temporary output not deleted:" << path;
        }
    }
    return removed;
}

}  // namespace torvix
