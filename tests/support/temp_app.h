#pragma once

#include "core/app_paths.h"
#include "support/qt_print.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace torvix::test {

// A program root in a fresh temporary folder, configured as the running program's for the
// lifetime of the object. Restores nothing: every test that touches paths makes its own.
class TempApp {
public:
    explicit TempApp(Layout layout = Layout::Installed);
    QString root() const { return dir_.path(); }
    QString path(const QString& relative) const { return dir_.filePath(relative); }
    // Writes bytes to a file below the root, creating folders; returns its absolute path.
    QString write(const QString& relative, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
};

QByteArray read_file(const QString& path);

// Sets an environment variable for the lifetime of the object and restores the old value after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray name_;
    std::optional<QByteArray> old_;
};

// Points the shell's answer for the desktop folder at `folder` for the lifetime of the object
// (an empty string: the shell names none), on every system; the shell answers again after.
class ShellDesktop {
public:
    explicit ShellDesktop(const QString& folder);
    ~ShellDesktop();
    ShellDesktop(const ShellDesktop&) = delete;
    ShellDesktop& operator=(const ShellDesktop&) = delete;

private:
    std::function<QString()> before_;
};

// The desktop of a test's home folder (the HOME it set): on Linux the XDG desktop follows HOME
// already; the Windows shell's does not, so there the shell's answer is `home`/Desktop for the
// lifetime of the object.
class HomeDesktop {
public:
    explicit HomeDesktop(const QString& home);
    ~HomeDesktop();
    HomeDesktop(const HomeDesktop&) = delete;
    HomeDesktop& operator=(const HomeDesktop&) = delete;

private:
    std::function<QString()> before_;
};

}  // namespace torvix::test
