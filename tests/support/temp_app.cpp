/*
 * Gives tests a throwaway file tree and environment variables that are put back. Constructing a
 * TempApp points the program's paths at the new folder, and write() then fills it. A folder or
 * file that cannot be created throws, so a test does not go on with missing data.
 */
#include "support/temp_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace torvix::test {

TempApp::TempApp(Layout layout) {
    if (!dir_.isValid()) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    configure_paths(dir_.path(), layout);
}

QString TempApp::write(const QString& relative, const QByteArray& bytes) const {
    const QString target = dir_.filePath(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write test file");
    }
    return target;
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) {
        // old_ stays empty if the variable was unset, which lets the destructor tell "unset it
        // again" from "restore an empty value".
        old_ = qgetenv(name);
    }
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        qputenv(name_.constData(), *old_);
    } else {
        qunsetenv(name_.constData());
    }
}

}  // namespace torvix::test
