#pragma once

#include <QCoreApplication>
#include <QString>

namespace torvix {

inline constexpr const char* APP_NAME = "托维视频压缩器";
// The program's name as the interface shows it (window title, splash, message boxes), in the
// interface language. APP_NAME stays the Chinese one wherever it names files, folders or the
// application itself.
inline QString app_display_name() {
    return QCoreApplication::translate("Program", "托维视频压缩器");
}
inline constexpr const char* APP_VERSION = "2.10";
inline constexpr const char* FFMPEG_NAME = "ffmpeg.exe";
inline constexpr const char* ICON_NAME = "icon.ico";
inline constexpr const char* CONTENTS_DIR_NAME = "torvix";

// A file with this name beside the executable marks a run from the build tree. The build writes
// it next to the freshly linked program; `cmake --install` never copies it.
inline constexpr const char* DEV_RUN_MARKER = "torvix-dev-run";

}  // namespace torvix
