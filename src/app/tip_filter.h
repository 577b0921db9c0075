#pragma once

#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

namespace torvix {

// The self-drawn tooltip window: white, dark text, thin border, square corners on every theme.
class TipPopup : public QLabel {
    Q_OBJECT
public:
    TipPopup();
    // Shows the text near a screen point: below the cursor, above it near the bottom edge,
    // shifted left near the right edge.
    void show_at(const QString& text, const QPoint& global_pos);
    // Where show_at puts a popup of `size` for the point `p` on a screen area `area`.
    static QPoint popup_position(const QPoint& p, const QSize& size, const QRect& area);
};

// Application-wide event filter that shows widget tooltips in a TipPopup instead of the
// toolkit's own tooltip window. Tooltips of item-view items are left to the toolkit.
class TipFilter : public QObject {
    Q_OBJECT
public:
    explicit TipFilter(QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

    TipPopup* popup() { return &popup_; }
    QWidget* target() const { return target_; }
    void hide_tip();

private:
    TipPopup popup_;
    QPointer<QWidget> target_;
};

}  // namespace torvix
