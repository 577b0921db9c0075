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

    QLabel* label() const { return _float_lbl; }
    QTimer* timer() const { return _float_timer; }
    QPropertyAnimation* animation() const { return _float_anim; }

    QLabel* _ensure_float_label();
    static void _place_float(QLabel* label);
    void _fade_float();
    void _hide_float_now();

private:
    QPointer<QWidget> host_;
    QLabel* _float_lbl = nullptr;
    QGraphicsOpacityEffect* _float_effect = nullptr;
    QPropertyAnimation* _float_anim = nullptr;
    QTimer* _float_timer = nullptr;
};

}  // namespace torvix
