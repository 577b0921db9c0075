/*
 * Asks the test answer, when one is set, or else the system for the desktop folder, and passes
 * either through the same directory check before returning it.
 */
#include "platform/desktop_folder.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

#ifdef Q_OS_WIN
#include <shlobj.h>
#include <windows.h>
#else
#include <QStandardPaths>
#endif

namespace torvix::platform {

namespace {

// One slot shared by the setter and the lookup, without a lock: set it while no other thread asks
// for the folder.
std::function<QString()>& answer_for_tests() {
    static std::function<QString()> answer;
    return answer;
}

}  // namespace

std::function<QString()> set_shell_desktop_answer_for_tests(std::function<QString()> answer) {
    return std::exchange(answer_for_tests(), std::move(answer));
}

std::optional<QString> shell_desktop_folder() {
    QString answer;
    if (answer_for_tests()) {
        answer = answer_for_tests()();
    } else {
#ifdef Q_OS_WIN
        wchar_t buffer[1024] = {};
        const HRESULT hr =
            SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, buffer);
        // S_FALSE also counts as success in COM, so the comparison is with S_OK itself.
        if (hr != S_OK) {
            return std::nullopt;
        }
        answer = QString::fromWCharArray(buffer);
#else
        answer = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
#endif
    }
    if (answer.isEmpty() || !QFileInfo(answer).isDir()) {
        return std::nullopt;
    }
    // Gives forward slashes and no trailing one: "C:\Data\Desktop\" becomes "C:/Data/Desktop" on
    // Windows.
    return QDir::cleanPath(answer);
}

}  // namespace torvix::platform
