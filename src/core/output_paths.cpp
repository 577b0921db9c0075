/*
 * Chooses the path an output will be written to, and recognises earlier outputs in a folder's
 * listing. The folder comes from the options, is moved when it would fall into the source's own
 * folder, and then the first free number is looked for on disk and among the paths already handed
 * out. Nothing is created on disk here: a chosen name is reserved only by its key in the caller's
 * set, so one assignment pass has to share one set.
 */
#include "core/output_paths.h"

#include "core/app_paths.h"
#include "core/normal_path.h"
#include "core/profiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace torvix {

QString output_stem(const QString& input_path) {
    const QString name = QFileInfo(input_path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Leading dots belong to the name: ".clip" and "..clip" have no extension.
    qsizetype leading = 0;
    while (leading < name.size() && name[leading] == u'.') {
        ++leading;
    }
    // This also covers a name without a dot, where `dot` is -1. "a.b.mov" gives "a.b".
    if (dot < leading) {
        return name;
    }
    return name.left(dot);
}

QSet<QString> own_outputs_among(const QStringList& names) {
    // The "~" has to stay the same as SOURCE_OUTPUT_SEP, or outputs beside their sources are no
    // longer recognised. The first group is greedy, so "a~1~2" is output 2 of "a~1".
    static const QRegularExpression numbered(QStringLiteral("^(.+)~[0-9]+$"));
    // All stems are gathered before any name is judged, so the order of the listing does not
    // matter.
    QSet<QString> video_stems;
    for (const QString& name : names) {
        if (is_video_file(name)) {
            video_stems.insert(file_name_key(output_stem(name)));
        }
    }
    QSet<QString> own;
    for (const QString& name : names) {
        if (!is_video_file(name)) {
            continue;
        }
        const QRegularExpressionMatch m = numbered.match(output_stem(name));
        if (m.hasMatch() && video_stems.contains(file_name_key(m.captured(1)))) {
            own.insert(name);
        }
    }
    return own;
}

QString unique_output_path(const QString& out_dir, const QString& stem, const QString& ext,
                           const QString& sep, UsedPaths* used) {
    const QDir dir(out_dir);
    for (qint64 n = 1;; ++n) {
        const QString candidate = dir.filePath(stem + sep + QString::number(n) + ext);
        const QFileInfo info(candidate);
        if (info.exists() || info.isSymLink()) {
            continue;  // a dangling link still occupies the name
        }
        const QString key = normal_path(candidate);
        // The disk cannot show names planned but not yet written: "a.mov" and "a.avi" planned in
        // one pass for the same folder would otherwise both get "a_1.mp4"; with the set the second
        // gets "a_2.mp4".
        if (used != nullptr) {
            if (used->contains(key)) {
                continue;
            }
            used->insert(key);
        }
        return candidate;
    }
}

QString avoid_source_overlap(const QString& base, const QString& out_dir,
                             const QString& input_path) {
    const QFileInfo input(input_path);
    const QString src = input.absolutePath();
    // For example, with base "/v" and both the source's folder and `out_dir` "/v/trip", the steps
    // below give "/v/trip_输出".
    if (src.isEmpty() || !is_same_or_inside(out_dir, src)) {
        return out_dir;
    }
    const QString base_abs = QFileInfo(base).absoluteFilePath();
    const QString out_abs = QFileInfo(out_dir).absoluteFilePath();
    QString rel = QDir(base_abs).relativeFilePath(out_abs);
    if (QDir::isAbsolutePath(rel)) {
        rel.clear();  // no relative path exists (another drive)
    }
    QStringList pieces;
    for (const QString& piece : rel.split(QRegularExpression(QStringLiteral("[/\\\\]")))) {
        // Without the ".." pieces the result stays below `base` even when `out_dir` does not.
        if (!piece.isEmpty() && piece != u"." && piece != u"..") {
            pieces.append(piece);
        }
    }
    // `out_dir` is `base` itself here, or has no usable relative path, so the source folder's name
    // is borrowed; a root has none to lend.
    if (pieces.isEmpty()) {
        const QString last = QDir(src).dirName();
        pieces.append(QDir(src).isRoot() || last.isEmpty() ? QStringLiteral("输出") : last);
    }
    const QString suffix = QString::fromUtf8(OUTPUT_CONTAINER_SUFFIX);
    QString head = pieces.takeFirst();
    if (!head.endsWith(suffix)) {
        head += suffix;
    }
    const QString head_dir = QDir(base_abs).filePath(head);
    QString candidate = head_dir;
    for (const QString& piece : pieces) {
        candidate = QDir(candidate).filePath(piece);
    }
    // The suffix may have changed nothing: with base "/v" and "/v/trip_输出/x" as both source folder
    // and `out_dir`, the candidate is the source's folder again, and going back to "/v/trip_输出"
    // leaves it.
    if (is_same_or_inside(candidate, src)) {
        candidate = head_dir;
    }
    return candidate;
}

namespace {

// Beside the source the number follows "~", in an output folder "_".
QString output_separator(const BatchOptions& o) {
    return QString::fromUtf8(o.output_to_source ? SOURCE_OUTPUT_SEP : OUTPUT_SEP);
}

}  // namespace

QString renumbered_output_path(const QString& planned, const QString& input_path,
                               const BatchOptions& o, UsedPaths* used) {
    // The stem is taken from the source and not from the planned name, so a taken "clip_1" becomes
    // "clip_2" and not "clip_1_1". The options must be those of the plan for separator and
    // extension to match.
    return unique_output_path(QFileInfo(planned).path(), output_stem(input_path), output_ext(o),
                              output_separator(o), used);
}

QString compute_output_path(const QString& input_path, const QString& rel_dir,
                            const BatchOptions& o, UsedPaths* used) {
    const QString stem = output_stem(input_path);
    const QString ext = output_ext(o);
    UsedPaths local;
    UsedPaths* pass = used != nullptr ? used : &local;

    if (o.output_to_source) {
        return unique_output_path(QFileInfo(input_path).absolutePath(), stem, ext,
                                  output_separator(o), pass);
    }
    const QString base = resolve_output_dir(o);
    QString rel = rel_dir;
    // QDir::filePath returns an absolute argument unchanged, so a leading slash would lead out of
    // `base`.
    while (!rel.isEmpty() && (rel.front() == u'/' || rel.front() == u'\\')) {
        rel.remove(0, 1);
    }
    while (!rel.isEmpty() && (rel.back() == u'/' || rel.back() == u'\\')) {
        rel.chop(1);
    }
    QString dir = base;
    if (o.keep_structure && !rel.isEmpty()) {
        dir = QDir(base).filePath(rel);
    }
    // The folder must be final before numbering, because a number is free only in the folder where
    // it was looked for.
    dir = avoid_source_overlap(base, dir, input_path);
    return unique_output_path(dir, stem, ext, output_separator(o), pass);
}

}  // namespace torvix
