#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace torvix {

// The bundled program's file names in the order they are tried: the Windows name first, so a
// Windows layout copied to Linux still works, then the Linux name.
QStringList bundled_ffmpeg_names();

// The bundled candidates in search order: the contents folder, then the program root, then (only
// when the program was unpacked from a single-file package) the unpack folder.
QStringList ffmpeg_candidates(const QString& program_root,
                              const std::optional<QString>& unpack_dir = std::nullopt);

// The ffmpeg executable: the bundled candidates of the program root (app_dir()), then "ffmpeg.exe"
// and "ffmpeg" along PATH. Throws FfmpegError (NoFfmpeg, the
// candidates looked at one a line) when none exists.
QString find_ffmpeg();

}  // namespace torvix
