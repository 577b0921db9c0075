#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace torvix {

inline constexpr int FRAME_MS = 8;
inline constexpr double SPIN_PERIOD_MS = 1600.0;

// The frameless boot splash: a white rounded card with a turning gradient arc, the program's
// name and "v<version> · 正在加载…". The arc turns once every SPIN_PERIOD_MS whatever the frame
// rate the machine manages.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(const QString& version, QWidget* parent = nullptr);

    double angle() const { return angle_; }
    QString title() const { return title_; }
    QString message() const { return message_; }

    // One animation step; `now_ms` is the wall clock in milliseconds.
    void tick_at(qint64 now_ms);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    QString version_;
    QString title_;
    QString message_;
    QTimer timer_;
    qint64 last_ms_ = -1;
    double elapsed_ms_ = 0.0;
    double angle_ = 0.0;
};

// Moves a widget to the centre of the primary screen's available area.
void center_on_screen(QWidget* widget);

}  // namespace torvix
