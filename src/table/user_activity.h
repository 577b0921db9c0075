#pragma once

#include <QObject>
#include <functional>

namespace torvix {

class TaskTable;

// Whether the user is working in the table right now, so that a running batch keeps its hands
// off the view. Busy means: a mouse button is held down, a drag or a rubber-band selection is
// under way, a menu or other popup is open, or the user pressed a mouse button, a key or turned
// the wheel over the table less than QUIET_MS ago. Reading never changes the view.
class UserActivity : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 QUIET_MS = 3000;
    using Clock = std::function<qint64()>;  // monotonic milliseconds

    explicit UserActivity(TaskTable* view, Clock clock = {});

    bool busy() const;
    void set_clock(Clock clock) { clock_ = std::move(clock); }
    // Milliseconds since the user's last input in the table; -1 when there was none.
    qint64 idle_ms() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TaskTable* view_;
    Clock clock_;
    qint64 last_input_ = -1;
};

}  // namespace torvix
