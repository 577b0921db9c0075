/*
 * Collects the text of Qt's log messages while an object lives, by swapping in its own message
 * handler. That handler is a static function and finds the object through one static pointer, so
 * captures must not overlap. Messages can come from any thread, so mutex_ guards the lines.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>

namespace torvix::test {

// What the program logged while a test ran.
class LogCapture {
public:
    LogCapture() {
        // Set before the handler goes in, so the first message already finds its object.
        instance() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        instance() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // Whether a line logged so far holds `part`.
    bool contains(const QString& part) const {
        QMutexLocker lock(&mutex_);
        return std::any_of(lines_.begin(), lines_.end(),
                           [&part](const QString& l) { return l.contains(part); });
    }
    // How many lines logged so far hold `part`.
    int count(const QString& part) const {
        QMutexLocker lock(&mutex_);
        // A line that holds the text twice counts once.
        return static_cast<int>(std::count_if(
            lines_.begin(), lines_.end(), [&part](const QString& l) { return l.contains(part); }));
    }

private:
    static LogCapture*& instance() {
        static LogCapture* c = nullptr;
        return c;
    }
    // Nothing is passed on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (LogCapture* c = instance()) {
            QMutexLocker lock(&c->mutex_);
            c->lines_ << text;
        }
    }
    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QStringList lines_;
};

}  // namespace torvix::test
