/*
 * A text label that works as a button, link, tab or choice for mouse, keyboard and screen reader
 * alike. Left clicks, plain Space or Enter and accessible actions all end in the clicked signal,
 * and none of them gets through while the label is disabled. The kind and the chosen state decide
 * the role that is reported and whether Tab stops here; inside a group the arrow keys move on
 * between labels. Much of the event code keeps QLabel from building a text document merely because
 * the label can take the focus.
 */
#include "ui/widgets/ClickableLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/look/Look.h"

namespace {

// A caption as it is read: without the arrow and the cross that only draw a menu or a close.
QString SpokenText(const QString& caption) {
    // "Sort ▼" loses its arrow and, through trimmed(), the space left before it: "Sort" is read
    // out.
    QString spoken = caption;
    spoken.remove(QChar(0x25BC)).remove(QChar(0x00D7));  // ▼ ×
    return spoken.trimmed();
}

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

// Asks the label for its kind, text and state at each query, since Qt keeps this object while the
// label's kind may still change. The StaticText given to the base is not what gets reported,
// because role() is overridden.
class AccessibleLabel : public QAccessibleWidget {
public:
    explicit AccessibleLabel(ClickableLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    ClickableLabel* Label() const { return static_cast<ClickableLabel*>(widget()); }

    QAccessible::Role role() const override { return RoleOf(Label()->LabelKind()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            // A name set on purpose wins; the caption is only the fallback.
            const QString name = Label()->accessibleName();
            return name.isEmpty() ? SpokenText(Label()->text()) : name;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // The chosen state goes out as selected for a tab and as checked for a choice, the flags
        // that fit their roles.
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
        // Plain and disabled labels offer no press, just what the base class lists.
        if (Label()->LabelKind() == ClickableLabel::Kind::Plain || !Label()->isEnabled())
            return names;
        const QString press = Label()->LabelKind() == ClickableLabel::Kind::MenuButton
                                  ? QAccessibleActionInterface::showMenuAction()
                                  : QAccessibleActionInterface::pressAction();
        // Put first, so that the label's own action comes before the general ones.
        names.prepend(press);
        return names;
    }

    void doAction(const QString& action) override {
        if (action == QAccessibleActionInterface::pressAction() ||
            action == QAccessibleActionInterface::showMenuAction()) {
            // Both actions do the same: a menu button opens its menu from the clicked signal too.
            // Activate() checks again that the label is enabled.
            Label()->Activate();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* LabelInterface(const QString&, QObject* object) {
    // Every ClickableLabel, whatever its kind now: Qt keeps the first interface it made.
    if (auto* label = qobject_cast<ClickableLabel*>(object)) return new AccessibleLabel(label);
    return nullptr;
}

// What screen readers are told of a label: its kind as a role (button, menu button, link,
// page tab, radio-like choice), its chosen state and a press action.
void InstallLabelInterface() {
    static const bool installed = [] {
        QAccessible::installFactory(LabelInterface);
        return true;
    }();
    (void)installed;
}

}  // namespace

// Captions come from catalogues and settings too: shown as they are, never read as markup.
ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // No Tab stop until SetKind or SetChosen works out the policy.
    setFocusPolicy(Qt::NoFocus);
    InstallLabelInterface();
}

void ClickableLabel::Activate() {
    if (isEnabled()) emit clicked();
}

void ClickableLabel::SetKind(Kind kind) {
    kind_ = kind;
    UpdateFocusPolicy();
}

// Changes this label alone; the caller clears the one chosen before. Setting the same value again
// does nothing and sends no event.
void ClickableLabel::SetChosen(bool chosen) {
    if (chosen_ == chosen) return;
    chosen_ = chosen;
    // In a group the chosen label is the Tab stop, so the stop moves with the choice.
    UpdateFocusPolicy();
    QAccessible::State changed;
    // These mark what may have changed, not the new values. Both are set because a tab reports
    // selected and a choice reports checked.
    changed.checked = true;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

// Opened by mouse, a menu appears at the pointer. Opened from the keyboard with the pointer
// elsewhere, it appears at the label's lower left corner: local (0, 20) for a label 20 high.
QPoint ClickableLabel::MenuPosition() const {
    const QPoint mouse = QCursor::pos();
    if (rect().contains(mapFromGlobal(mouse))) return mouse;
    return mapToGlobal(QPoint(0, height()));
}

// Mouse clicks never move the focus: the mark shows only where the keyboard put it.
void ClickableLabel::UpdateFocusPolicy() {
    // Outside a group any kind but Plain is a stop. Within one only the chosen label is, so Tab
    // visits the group once and the arrow keys do the rest.
    const bool stop = kind_ != Kind::Plain && (!InGroup() || chosen_);
    setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A press dragged off the label and released outside it counts as no click.
    if (!isEnabled() || !rect().contains(event->position().toPoint())) return;
    if (event->button() == Qt::LeftButton) emit clicked();
    if (event->button() == Qt::RightButton) emit rightClicked(event->globalPosition().toPoint());
}

void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    // Qt sends the second release of a double click as well, so listeners get clicked,
    // doubleClicked and clicked again, in that order.
    if (isEnabled() && event->button() == Qt::LeftButton) emit doubleClicked();
}

void ClickableLabel::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    // hovered_ makes mouseEntered and mouseLeft alternate: no second enter without a leave between
    // them.
    if (!isEnabled() || hovered_) return;
    hovered_ = true;
    emit mouseEntered();
}

void ClickableLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    EndHover();
}

// True for text that can be selected, edited or holds links reached by keyboard. Such a label
// needs QLabel's own document, so the handlers below leave it to QLabel.
bool ClickableLabel::NeedsTextDocument() const {
    return textInteractionFlags() &
           (Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByKeyboard | Qt::TextEditable);
}

// Our labels take the focus only to be activated from the keyboard, and paintEvent draws its
// mark: polished without a focus policy, QLabel builds no document for them.
bool ClickableLabel::event(QEvent* event) {
    if (event->type() != QEvent::Polish || focusPolicy() == Qt::NoFocus || NeedsTextDocument())
        return QLabel::event(event);
    // The base class sees NoFocus for this one event only. Without putting the policy back, the
    // label would drop out of the Tab order.
    const Qt::FocusPolicy policy = focusPolicy();
    setFocusPolicy(Qt::NoFocus);
    const bool handled = QLabel::event(event);
    setFocusPolicy(policy);
    return handled;
}

void ClickableLabel::focusInEvent(QFocusEvent* event) {
    if (NeedsTextDocument()) return QLabel::focusInEvent(event);
    // Goes past QLabel on purpose: its handler would build the document that event() avoids. The
    // QFrame call still repaints the widget, which brings up the focus mark.
    QFrame::focusInEvent(event);
}

void ClickableLabel::focusOutEvent(QFocusEvent* event) {
    if (NeedsTextDocument()) return QLabel::focusOutEvent(event);
    QFrame::focusOutEvent(event);
}

// Disabled under the pointer, a label gets no leave that it would act on: end the hover now.
void ClickableLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // EnabledChange comes for both directions; only becoming disabled ends the hover.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) EndHover();
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // The keypad flag is ignored, so Enter and the arrows there work as well. With Ctrl, Alt or
    // Shift held, the key goes on to QLabel.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (kind_ != Kind::Plain && plain &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        Activate();
        return;
    }
    if (InGroup() && plain) {
        int step = 0;
        if (key == Qt::Key_Right || key == Qt::Key_Down) step = 1;
        if (key == Qt::Key_Left || key == Qt::Key_Up) step = -1;
        // In a mirrored layout the next label lies to the left, so Right becomes -1 and Left +1.
        // Up and Down keep their direction.
        if (layoutDirection() == Qt::RightToLeft && (key == Qt::Key_Right || key == Qt::Key_Left))
            step = -step;
        if (step != 0) {
            // Moves the focus only; the choice changes when the user then presses Space or Enter
            // and the clicked signal is handled.
            Neighbour(step)->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    QLabel::keyPressEvent(event);
}

// Finds the label step places away among the direct siblings, in child order. Never null: with
// nowhere to go it returns this label.
ClickableLabel* ClickableLabel::Neighbour(int step) {
    if (!parentWidget()) return this;
    QList<ClickableLabel*> group;
    for (auto* sibling :
         parentWidget()->findChildren<ClickableLabel*>(Qt::FindDirectChildrenOnly)) {
        // The same kind is required, so tabs and choices under one parent do not mix; hidden and
        // disabled labels are skipped.
        if (sibling->kind_ == kind_ && sibling->isVisible() && sibling->isEnabled())
            group.append(sibling);
    }
    const auto at = group.indexOf(this);
    // A label that is itself hidden or disabled is not in the list, and at is then -1.
    if (at < 0 || group.size() < 2) return this;
    // Wraps at both ends. In a group of 4, step -1 from 0 gives (0 - 1 + 4) % 4 = 3, and step 1
    // from 3 gives 8 % 4 = 0. Adding the size keeps the remainder from being negative.
    return group[(at + step + group.size()) % group.size()];
}

void ClickableLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    // Drawn after the base class so that the mark lies over the text.
    QPainter painter(this);
    look::DrawFocusMark(painter, this, rect());
}

// Reached both by a leave and by disabling; the flag lets mouseLeft out once for each
// mouseEntered.
void ClickableLabel::EndHover() {
    if (!hovered_) return;
    hovered_ = false;
    emit mouseLeft();
}
