/*
 * Finds the ffmpeg program to run, preferring a bundled copy over one installed on the system. The
 * search builds an ordered list of full paths, takes the first that is a file, and falls back to
 * PATH only when none is. The same list goes into the error text, so the message names the very
 * paths that were checked. No result is kept, so each call searches the disk again.
 */
#include "ffmpeg/ffmpeg_locate.h"

#include "core/app_info.h"
#include "core/app_paths.h"
#include "ffmpeg/ffmpeg_error.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace torvix {

namespace {

// Python-style list text: ['a', 'b'], each backslash doubled.
QString quoted_list(const QStringList& paths) {
    QStringList quoted;
    for (const QString& p : paths) {
        QString escaped = p;
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        quoted << QLatin1Char('\'') + escaped + QLatin1Char('\'');
    }
    return QLatin1Char('[') + quoted.join(QLatin1String(", ")) + QLatin1Char(']');
}

}  // namespace

QStringList bundled_ffmpeg_names() {
#ifdef Q_OS_WIN
    return {QString::fromUtf8(FFMPEG_NAME)};
#else
    return {QString::fromUtf8(FFMPEG_NAME), QStringLiteral("ffmpeg")};
#endif
}

// Folder outranks name: both names are tried in one folder before the next, so without an unpack
// folder a non-Windows build yields four paths. Nothing here checks that they exist.
QStringList ffmpeg_candidates(const QString& program_root,
                              const std::optional<QString>& unpack_dir) {
    const QDir root(program_root);
    const QDir contents(root.filePath(QString::fromUtf8(CONTENTS_DIR_NAME)));
    QStringList out;
    for (const QString& name : bundled_ffmpeg_names()) {
        out << QDir::toNativeSeparators(contents.filePath(name));
    }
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

QString ffmpeg_missing_message(const QStringList& candidates) {
    return QStringLiteral(
               "未找到 ffmpeg.exe。\n请确认 ffmpeg.exe 与主程序位于同一文件夹内（本程序自带，"
               "无需另装）。\n已查找：") +
           quoted_list(candidates);
}

QString find_ffmpeg() {
    // A native build has no single-file unpack folder; the step exists for such packages only.
    const QStringList candidates = ffmpeg_candidates(app_dir());
    for (const QString& c : candidates) {
        // isFile() also turns down a folder that happens to be called "ffmpeg".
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
    // The message lists the bundled candidates only, not the PATH folders.
    throw FfmpegError(ffmpeg_missing_message(candidates));
}

}  // namespace torvix
