/*
 * Adds marked top-level pop-ups to the tree Qt offers to accessibility clients. The mark is a
 * dynamic property on the widget. One factory reads it to give such a window a dialog role, and
 * also supplies an application interface that appends the visible marked windows after Qt's own
 * children. Marking installs the factory first, and the pop-ups are collected anew for each
 * question, so showing or hiding one needs no bookkeeping.
 */
#include "app/popup_accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace torvix {

namespace {

constexpr char EXPOSED[] = "torvix_accessible_popup";

QList<QWidget*> exposed_popups() {
    QList<QWidget*> popups;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->property(EXPOSED).toBool()) {
            popups << w;
        }
    }
    return popups;
}

// The application's windows as Qt lists them, then the marked pop-ups.
class ApplicationAccessible : public QAccessibleApplication {
public:
    int childCount() const override {
        return QAccessibleApplication::childCount() + static_cast<int>(exposed_popups().size());
    }
    // Indexes below Qt's own count stay Qt's, the rest count into the pop-ups: with 2 own children
    // and 1 pop-up, index 2 is the pop-up and index 3 gives null. A pop-up hidden since the caller
    // asked for the count ends in null too.
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleApplication::childCount();
        if (index < own) {
            return QAccessibleApplication::child(index);
        }
        const QList<QWidget*> popups = exposed_popups();
        return index - own < popups.size()
                   ? QAccessible::queryAccessibleInterface(popups[index - own])
                   : nullptr;
    }
    // The inverse of child(), with the same offset; null and widgets that are not exposed at the
    // moment give -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (const int own = QAccessibleApplication::indexOfChild(child); own >= 0) {
            return own;
        }
        auto* widget = child != nullptr ? qobject_cast<QWidget*>(child->object()) : nullptr;
        const qsizetype at = widget != nullptr ? exposed_popups().indexOf(widget) : -1;
        return at < 0 ? -1 : QAccessibleApplication::childCount() + static_cast<int>(at);
    }
};

// Returning null leaves the object to Qt's other factories.
QAccessibleInterface* application_factory(const QString& /*class_name*/, QObject* object) {
    if (object != nullptr && object == qApp) {
        return new ApplicationAccessible();
    }
    // A marked pop-up reads as the small dialog it is, not as a bare pane.
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget != nullptr && widget->isWindow() && widget->property(EXPOSED).toBool()) {
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    }
    return nullptr;
}

}  // namespace

void install_popup_accessibility() {
    static bool installed = false;
    // Without an application object the flag stays false, so a later call can still install.
    if (installed || qApp == nullptr) {
        return;
    }
    installed = true;
    QAccessible::installFactory(application_factory);
    // An interface made before the factory was there (a screen reader already asking) gives way.
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    // Qt caches interfaces by object; dropping the cached one makes the next query go through the
    // factory.
    if (app != nullptr && dynamic_cast<ApplicationAccessible*>(app) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(app));
    }
}

void expose_popup_to_accessibility(QWidget* popup) {
    install_popup_accessibility();
    popup->setProperty(EXPOSED, true);
}

}  // namespace torvix
