#include "ui/widgets/AccessibleRoles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include "ui/widgets/ClickableLabel.h"

namespace widgets {

namespace {

constexpr const char* kRoleProperty = "accessibleRole";

QAccessible::Role RoleOf(ClickableLabel::Kind kind) {
    switch (kind) {
        case ClickableLabel::Kind::Button:
            return QAccessible::Button;
        case ClickableLabel::Kind::MenuButton:
            // A button that has a popup: screen readers know it better than a menu button.
            return QAccessible::Button;
        case ClickableLabel::Kind::Link:
            return QAccessible::Link;
        case ClickableLabel::Kind::Tab:
            return QAccessible::PageTab;
        case ClickableLabel::Kind::Choice:
            return QAccessible::RadioButton;
        case ClickableLabel::Kind::Plain:
            break;
    }
    return QAccessible::StaticText;
}

class AccessibleLabel : public QAccessibleWidget {
public:
    explicit AccessibleLabel(ClickableLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    ClickableLabel* Label() const { return static_cast<ClickableLabel*>(widget()); }

    QAccessible::Role role() const override { return RoleOf(Label()->LabelKind()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = Label()->accessibleName();
            return name.isEmpty() ? SpokenText(Label()->text()) : name;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        switch (Label()->LabelKind()) {
            case ClickableLabel::Kind::Tab:
                state.selectable = true;
                state.selected = Label()->Chosen();
                break;
            case ClickableLabel::Kind::Choice:
                state.checkable = true;
                state.checked = Label()->Chosen();
                break;
            case ClickableLabel::Kind::MenuButton:
                state.hasPopup = true;
                break;
            default:
                break;
        }
        return state;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (Label()->LabelKind() == ClickableLabel::Kind::Plain || !Label()->isEnabled())
            return names;
        const QString press = Label()->LabelKind() == ClickableLabel::Kind::MenuButton
                                  ? QAccessibleActionInterface::showMenuAction()
                                  : QAccessibleActionInterface::pressAction();
        names.prepend(press);
        return names;
    }

    void doAction(const QString& action) override {
        if (action == QAccessibleActionInterface::pressAction() ||
            action == QAccessibleActionInterface::showMenuAction()) {
            Label()->Activate();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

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
    // Every ClickableLabel, whatever its kind now: Qt keeps the first interface it made.
    if (auto* label = qobject_cast<ClickableLabel*>(object)) return new AccessibleLabel(label);
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid()) return nullptr;
    return new RoleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void InstallAccessibleRoles() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void SetAccessibleRole(QWidget* widget, int role) {
    InstallAccessibleRoles();
    widget->setProperty(kRoleProperty, role);
}

void SetAccessibleBusy(QWidget* widget, bool busy) {
    if (widget->property(kBusyProperty).toBool() == busy) return;
    widget->setProperty(kBusyProperty, busy);
    QAccessible::State changed;
    changed.busy = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

QString SpokenText(const QString& caption) {
    QString spoken = caption;
    spoken.remove(QChar(0x25BC)).remove(QChar(0x00D7));  // ▼ ×
    return spoken.trimmed();
}

}  // namespace widgets
