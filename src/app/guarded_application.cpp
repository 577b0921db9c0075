/*
 * Routes Qt's event delivery through run_guarded by wrapping the base notify() and returning what
 * the guard returns.
 */
#include "app/guarded_application.h"

#include "app/crash_handler.h"

namespace torvix {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    return run_guarded([&] { return QApplication::notify(receiver, event); });
}

}  // namespace torvix
