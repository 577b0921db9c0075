#pragma once

#include "core/app_paths.h"
#include "support/qt_print.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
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

}  // namespace torvix::test
