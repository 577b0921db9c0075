#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;
class QWidget;

namespace torvix {

inline constexpr int FLOAT_TOAST_MS = 1200;
inline constexpr int FLOAT_TOAST_MIN_MS = 400;
inline constexpr int FLOAT_FADE_MS = 360;

// The floating half of a toast: a dark rounded label near the bottom centre of its host that
// stays fully visible for a while, then fades out. Created on first use.
class FloatToast : public QObject {
    Q_OBJECT
public:
    explicit FloatToast(QWidget* host);

    // Shows the message for `msecs` (at least FLOAT_TOAST_MIN_MS), then fades it. Never throws.
    void float_toast(const QString& msg, int msecs = FLOAT_TOAST_MS);
    // Places the label again (the host was resized).
    void reposition();

    QLabel* label() const { return float_lbl_; }
    QTimer* timer() const { return float_timer_; }
    QPropertyAnimation* animation() const { return float_anim_; }

    QLabel* ensure_float_label();
    static void place_float(QLabel* label);
    void fade_float();
    void hide_float_now();

private:
    QPointer<QWidget> host_;
    QLabel* float_lbl_ = nullptr;
    QGraphicsOpacityEffect* float_effect_ = nullptr;
    QPropertyAnimation* float_anim_ = nullptr;
    QTimer* float_timer_ = nullptr;
};

}  // namespace torvix
