#include "core/app_paths.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString exe_dir = QCoreApplication::applicationDirPath();
    torvix::configure_paths(exe_dir, torvix::detect_layout(exe_dir));
    return 0;
}
