/*
 * Builds text keys under which different spellings of one path become equal, and answers
 * containment questions by comparing such keys. A path is made absolute, its dots are resolved
 * and, under the Windows rule, its slashes and letter case are unified; the containment checks put
 * both arguments through this before a plain prefix test. The work is done on the text, so links
 * are not followed and a path need not exist.
 */
#include "core/normal_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace torvix {

namespace {

bool is_sep(QChar c) {
    return c == u'/' || c == u'\\';
}

bool has_drive(const QString& p) {
    // isLetter alone would also accept letters beyond ASCII, which name no drive.
    return p.size() >= 2 && p[1] == u':' && p[0].isLetter() && p[0].unicode() < 128;
}

// Resolves "." and ".." below a root that is kept as it is ("c:\" or "\\server\share\").
QString collapse_windows(const QString& root, const QString& rest) {
    QStringList parts;
    for (const QString& piece : rest.split(u'\\', Qt::SkipEmptyParts)) {
        if (piece == u".") {
            continue;
        }
        if (piece == u"..") {
            // Above the root there is nothing to remove: "c:\..\a" becomes "c:\a".
            if (!parts.isEmpty()) {
                parts.removeLast();
            }
            continue;
        }
        parts.append(piece);
    }
    return root + parts.join(u'\\');
}

// Both paths must already be keys. The separator added to the parent keeps "c:\ab" out of "c:\a";
// a root such as "c:\" first loses its own, so that it is not doubled.
bool inside_by_prefix(const QString& child, QString parent, QChar sep) {
    if (child == parent) {
        return true;
    }
    while (!parent.isEmpty() && is_sep(parent.back())) {
        parent.chop(1);
    }
    return child.startsWith(parent + sep);
}

// An empty folder argument means the current folder, as QFileInfo reads it.
QString or_here(const QString& p) {
    // The key of "" is "", and an empty parent would leave inside_by_prefix with the bare
    // separator, which on Linux starts every absolute path.
    return p.isEmpty() ? QStringLiteral(".") : p;
}

}  // namespace

QString normal_path_windows(const QString& path, const QString& cwd) {
    if (path.isEmpty()) {
        return {};
    }
    QString p = path;
    p.replace(u'/', u'\\');
    QString base = cwd;
    base.replace(u'/', u'\\');

    QString root;
    QString rest;
    if (p.startsWith(u"\\\\")) {
        // \\server\share\rest: the server and share belong to the root.
        const qsizetype server_end = p.indexOf(u'\\', 2);
        const qsizetype share_end = server_end < 0 ? -1 : p.indexOf(u'\\', server_end + 1);
        // "\\server\share" gets the closing backslash it lacks and so equals "\\server\share\".
        root = share_end < 0 ? p + u'\\' : p.left(share_end + 1);
        rest = share_end < 0 ? QString() : p.mid(share_end + 1);
    } else if (has_drive(p) && p.size() >= 3 && p[2] == u'\\') {
        root = p.left(3);
        rest = p.mid(3);
    } else if (has_drive(p)) {
        // "c:name" is relative to the current folder of that drive; only the current one is known.
        if (has_drive(base) && base[0].toCaseFolded() == p[0].toCaseFolded()) {
            // With "C:\work" as the current folder "c:name" becomes "C:\work\name", which the
            // second call takes through the branch above.
            return normal_path_windows(base + u'\\' + p.mid(2), base);
        }
        root = p.left(2) + u'\\';
        rest = p.mid(2);
    } else if (p.startsWith(u'\\')) {
        root = has_drive(base) ? base.left(2) + u'\\' : QStringLiteral("\\");
        rest = p.mid(1);
    } else {
        if (base.isEmpty()) {
            return p.toCaseFolded();
        }
        // The empty current folder ends the recursion: if the base is itself relative, the second
        // call returns at the check above instead of joining again.
        return normal_path_windows(base + u'\\' + p, QString());
    }
    return collapse_windows(root, rest).toCaseFolded();
}

bool is_same_or_inside_windows(const QString& child, const QString& parent, const QString& cwd) {
    return inside_by_prefix(normal_path_windows(or_here(child), cwd),
                            normal_path_windows(or_here(parent), cwd), u'\\');
}

QString normal_path(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
#ifdef Q_OS_WIN
    return normal_path_windows(path, QDir::currentPath());
#else
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#endif
}

QString file_version_key(const QString& path, qint64 size, qint64 mtime_ms) {
    // A Linux name may hold line breaks, yet the key stays unambiguous: the numbers have none, so
    // the last two breaks are the ones added here.
    return normal_path(path) + u'\n' + QString::number(size) + u'\n' + QString::number(mtime_ms);
}

bool is_same_or_inside(const QString& child, const QString& parent) {
#ifdef Q_OS_WIN
    return inside_by_prefix(normal_path(or_here(child)), normal_path(or_here(parent)), u'\\');
#else
    return inside_by_prefix(normal_path(or_here(child)), normal_path(or_here(parent)), u'/');
#endif
}

QString file_name_key(const QString& name) {
    return FILE_NAMES_IGNORE_CASE ? name.toCaseFolded() : name;
}

}  // namespace torvix
