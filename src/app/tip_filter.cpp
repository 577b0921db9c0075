/*
 * Turns a widget's ToolTip event into a popup label: eventFilter takes the text from the widget,
 * show_at sizes and places the label, and popup_position keeps it on the screen. target_ remembers
 * whose tip is up, and later events decide when it goes. A press, key, wheel turn, leave or
 * deactivation hides it at once; a mouse move hides it when the cursor is outside the target. Only
 * a tooltip event that was shown is consumed; other events go on to their receiver.
 */
#include "app/tip_filter.h"

#include "app/log_category.h"
#include "palette/palette.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <exception>

namespace torvix {

TipPopup::TipPopup() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setTextFormat(Qt::AutoText);
    setStyleSheet(QStringLiteral("QLabel{background:" PAL_WHITE ";color:" PAL_SLATE_800
                                 ";border:1px solid " PAL_SLATE_300 ";padding:5px 9px;"
                                 "font-size:12px;border-radius:0px;}"));
}

// The point (790, 590) with a 100x40 popup on an 800x600 area at the origin gives x = min(790, 799
// - 100) = 699; y = 608 would end at 648, past 599, so it flips to 590 - 40 - 10 = 540. A popup
// larger than the area starts at its left or top edge.
QPoint TipPopup::popup_position(const QPoint& p, const QSize& size, const QRect& area) {
    const int left = area.left();
    const int top = area.top();
    const int right = area.left() + area.width() - 1;
    const int bottom = area.top() + area.height() - 1;
    const int x = std::min(std::max(p.x(), left), std::max(left, right - size.width()));
    int y = p.y() + 18;
    if (y + size.height() > bottom) {
        y = p.y() - size.height() - 10;
    }
    return {std::max(x, left), std::max(y, top)};
}

void TipPopup::show_at(const QString& text, const QPoint& global_pos) {
    setText(text);
    // The label must take its new size first, because popup_position works from size().
    adjustSize();
    QScreen* screen = QGuiApplication::screenAt(global_pos);
    // screenAt gives null for a point on no screen, such as a gap between monitors.
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    move(popup_position(global_pos, size(), area));
    show();
    raise();
}

TipFilter::TipFilter(QObject* parent) : QObject(parent) {}

void TipFilter::hide_tip() {
    target_ = nullptr;
    if (popup_.isVisible()) {
        popup_.hide();
    }
}

bool TipFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget == nullptr || widget->toolTip().isEmpty()) {
                return false;
            }
            try {
                target_ = widget;
                popup_.show_at(widget->toolTip(), static_cast<QHelpEvent*>(event)->globalPos());
                return true;
            } catch (const std::exception& e) {
                qCWarning(log_app) << "tooltip not shown:" << e.what();
                hide_tip();
                return false;
            } catch (...) {
                // show_at builds widgets, where a style plugin may throw anything; nothing may
                // escape an event filter into Qt.
                qCWarning(log_app) << "tooltip not shown: unknown exception";
                hide_tip();
                return false;
            }
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::Leave:
        case QEvent::Hide:
        case QEvent::Close:
        case QEvent::WindowDeactivate:
        case QEvent::ApplicationDeactivate:
            // The popup's own hide comes through here too; it must not clear a fresh target.
            if (watched != &popup_) {
                hide_tip();
            }
            return false;
        case QEvent::MouseMove:
            if (popup_.isVisible()) {
                // target_ is a QPointer, so it turns null by itself when the widget is destroyed
                // while its tip is up.
                if (target_ == nullptr) {
                    hide_tip();
                } else {
                    const QRect rect(target_->mapToGlobal(QPoint(0, 0)), target_->size());
                    // The move may come from another widget, so the test uses global coordinates.
                    if (!rect.contains(QCursor::pos())) {
                        hide_tip();
                    }
                }
            }
            return false;
        default:
            return false;
    }
}

}  // namespace torvix
