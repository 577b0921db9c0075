/*
 * Names the temporary file an output is written to, recognises such names, and deletes the ones
 * left behind. Both clean-up functions list a folder with a broad wildcard and then let
 * is_partial_output_name() decide, so no file is deleted unless its name fits that pattern. The
 * names built here and the pattern have to stay in step, or leftovers are no longer found.
 */
#include "core/partial_output.h"

#include "core/log_category.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace torvix {

QString partial_output_path(const QString& final_path) {
    const QFileInfo info(final_path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString mark = QString::fromLatin1(PARTIAL_MARK);
    // "clip_1.mp4" becomes ".clip_1.torvix-part.mp4". A dot at position 0 is no extension, so
    // ".clip" gets the mark at its end.
    const QString partial =
        dot > 0 ? u'.' + name.left(dot) + mark + name.mid(dot) : u'.' + name + mark;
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
