/*
 * Gives a test its own program root with files below it, and changes environment variables or the
 * desktop folder's answer for an object's lifetime. The scoped classes put back what they found,
 * so nested ones on the same setting must end in reverse order.
 */
#include "support/temp_app.h"

#include "platform/desktop_folder.h"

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

// A file that cannot be opened reads the same as an empty one.
QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value) : name_(name) {
    // old_ stays empty for an unset variable, which tells the destructor to unset it rather than
    // restore a value.
    if (qEnvironmentVariableIsSet(name)) {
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

// The lambda holds its own copy of the folder, since it is called after the constructor returns.
ShellDesktop::ShellDesktop(const QString& folder)
    : before_(platform::set_shell_desktop_answer_for_tests([folder] { return folder; })) {}

ShellDesktop::~ShellDesktop() {
    platform::set_shell_desktop_answer_for_tests(before_);
}

HomeDesktop::HomeDesktop([[maybe_unused]] const QString& home) {
#ifdef Q_OS_WIN
    const QString desktop = QDir(home).filePath(QStringLiteral("Desktop"));
    before_ = platform::set_shell_desktop_answer_for_tests([desktop] { return desktop; });
#endif
}

HomeDesktop::~HomeDesktop() {
#ifdef Q_OS_WIN
    platform::set_shell_desktop_answer_for_tests(before_);
#endif
}

}  // namespace torvix::test
