#include "ui/widgets/ClickableLabel.h"

#include <QAccessible>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/look/Look.h"
#include "ui/widgets/AccessibleRoles.h"

// Captions come from catalogues and settings too: shown as they are, never read as markup.
ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
    widgets::InstallAccessibleRoles();
}

void ClickableLabel::Activate() {
    if (isEnabled()) emit clicked();
}

void ClickableLabel::SetKind(Kind kind) {
    kind_ = kind;
    UpdateFocusPolicy();
}

void ClickableLabel::SetChosen(bool chosen) {
    if (chosen_ == chosen) return;
    chosen_ = chosen;
    UpdateFocusPolicy();
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QPoint ClickableLabel::MenuPosition() const {
    const QPoint mouse = QCursor::pos();
    if (rect().contains(mapFromGlobal(mouse))) return mouse;
    return mapToGlobal(QPoint(0, height()));
}

// Mouse clicks never move the focus: the mark shows only where the keyboard put it.
void ClickableLabel::UpdateFocusPolicy() {
    const bool stop = kind_ != Kind::Plain && (!InGroup() || chosen_);
    setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (!isEnabled() || !rect().contains(event->position().toPoint())) return;
    if (event->button() == Qt::LeftButton) emit clicked();
    if (event->button() == Qt::RightButton) emit rightClicked(event->globalPosition().toPoint());
}

void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    if (isEnabled() && event->button() == Qt::LeftButton) emit doubleClicked();
}

void ClickableLabel::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    if (!isEnabled() || hovered_) return;
    hovered_ = true;
    emit mouseEntered();
}

void ClickableLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    EndHover();
}

// Disabled under the pointer, a label gets no leave that it would act on: end the hover now.
void ClickableLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) EndHover();
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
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
        if (layoutDirection() == Qt::RightToLeft && (key == Qt::Key_Right || key == Qt::Key_Left))
            step = -step;
        if (step != 0) {
            Neighbour(step)->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    QLabel::keyPressEvent(event);
}

ClickableLabel* ClickableLabel::Neighbour(int step) {
    if (!parentWidget()) return this;
    QList<ClickableLabel*> group;
    for (auto* sibling :
         parentWidget()->findChildren<ClickableLabel*>(Qt::FindDirectChildrenOnly)) {
        if (sibling->kind_ == kind_ && sibling->isVisible() && sibling->isEnabled())
            group.append(sibling);
    }
    const auto at = group.indexOf(this);
    if (at < 0 || group.size() < 2) return this;
    return group[(at + step + group.size()) % group.size()];
}

void ClickableLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    look::DrawFocusMark(painter, this, rect());
}

void ClickableLabel::EndHover() {
    if (!hovered_) return;
    hovered_ = false;
    emit mouseLeft();
}
