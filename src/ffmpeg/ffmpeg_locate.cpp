/*
 * Finds the ffmpeg executable to run: lists the bundled paths in search order, takes the first
 * that exists as a file, and falls back on PATH. Nothing is remembered, so each find_ffmpeg() call
 * looks at the disk again.
 */
#include "ffmpeg/ffmpeg_locate.h"

#include "core/app_info.h"
#include "core/app_paths.h"
#include "ffmpeg/ffmpeg_error.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace torvix {

QStringList bundled_ffmpeg_names() {
#ifdef Q_OS_WIN
    return {QString::fromUtf8(FFMPEG_NAME)};
#else
    return {QString::fromUtf8(FFMPEG_NAME), QStringLiteral("ffmpeg")};
#endif
}

QStringList ffmpeg_candidates(const QString& program_root,
                              const std::optional<QString>& unpack_dir) {
    const QDir root(program_root);
    const QDir contents(root.filePath(QString::fromUtf8(CONTENTS_DIR_NAME)));
    QStringList out;
    for (const QString& name : bundled_ffmpeg_names()) {
        out << QDir::toNativeSeparators(contents.filePath(name));
    }
    // A second loop, not one loop over both folders: either name in the contents folder must come
    // before any name in the root.
    for (const QString& name : bundled_ffmpeg_names()) {
        out << QDir::toNativeSeparators(root.filePath(name));
    }
    if (unpack_dir) {
        for (const QString& name : bundled_ffmpeg_names()) {
            out << QDir::toNativeSeparators(QDir(*unpack_dir).filePath(name));
        }
    }
    return out;
}

QString find_ffmpeg() {
    // A native build has no single-file unpack folder; the step exists for such packages only.
    const QStringList candidates = ffmpeg_candidates(app_dir());
    for (const QString& c : candidates) {
        // A folder of that name does not count.
        if (QFileInfo(c).isFile()) {
            return c;
        }
    }
    for (const char* name : {"ffmpeg.exe", "ffmpeg"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromUtf8(name));
        if (!found.isEmpty()) {
            return QDir::toNativeSeparators(found);
        }
    }
    // The error lists the bundled paths, one a line; the two names looked up along PATH are not in
    // it.
    throw FfmpegError(failure_of(FailureKind::NoFfmpeg, candidates.join(QLatin1Char('\n'))));
}

}  // namespace torvix
