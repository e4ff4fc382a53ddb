/*
 * Keeps a widget's role and busy state as dynamic properties and serves them to screen readers.
 * Setting a role installs the factory, which Qt calls when it first needs an interface for an
 * object; the resulting RoleWidget then reads the busy property afresh at each state query.
 */
#include "ui/widgets/AccessibleRoles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace widgets {

namespace {

constexpr const char* kRoleProperty = "accessibleRole";
constexpr const char* kBusyProperty = "accessibleBusy";

class RoleWidget : public QAccessibleWidget {
public:
    RoleWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.busy = widget()->property(kBusyProperty).toBool();
        return state;
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    // Null lets Qt go on to its other factories, so widgets without the property keep their usual
    // interface.
    if (!role.isValid()) return nullptr;
    return new RoleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void SetAccessibleRole(QWidget* widget, int role) {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    // The role is read once, when the interface is made, so set it before assistive technology
    // first asks about the widget.
    widget->setProperty(kRoleProperty, role);
}

void SetAccessibleBusy(QWidget* widget, bool busy) {
    // An unset property reads as false, so a first call with false sends no event.
    if (widget->property(kBusyProperty).toBool() == busy) return;
    widget->setProperty(kBusyProperty, busy);
    // The event's state marks which flags changed, not their new values: busy is true here even
    // when the widget stops being busy.
    QAccessible::State changed;
    changed.busy = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace widgets
