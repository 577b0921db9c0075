/*
 * Combines live mouse, popup and drag state with the time of the last input, which an event filter
 * records, to tell whether the table is in use.
 */
#include "table/user_activity.h"

#include "table/task_table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace torvix {

namespace {

// Counts from the first call, so only the difference between two readings means anything.
qint64 steady_ms() {
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

}  // namespace

UserActivity::UserActivity(TaskTable* view, Clock clock)
    : QObject(view), view_(view), clock_(clock ? std::move(clock) : Clock(&steady_ms)) {
    view_->installEventFilter(this);
    // The viewport receives the mouse and wheel events while the view itself gets the keys, so
    // both are watched.
    view_->viewport()->installEventFilter(this);
}

qint64 UserActivity::idle_ms() const {
    return last_input_ < 0 ? -1 : clock_() - last_input_;
}

bool UserActivity::busy() const {
    if (QApplication::mouseButtons() != Qt::NoButton ||
        QApplication::activePopupWidget() != nullptr) {
        return true;
    }
    if (view_->dragging()) {
        return true;
    }
    const qint64 idle = idle_ms();
    // A negative idle time means no input yet and counts as not busy; 2999 ms is busy, 3000 is
    // not.
    return idle >= 0 && idle < QUIET_MS;
}

bool UserActivity::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
            last_input_ = clock_();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace torvix
