#pragma once

#include <QApplication>

namespace torvix {

// The application object: every event dispatch runs guarded (run_guarded), so an exception
// escaping one handler is reported and the event loop goes on.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace torvix
