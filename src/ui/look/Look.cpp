/*
 * Applies the shared look to widgets through palettes, fonts and two proxy styles. The colour
 * functions copy the widget's palette, change a few roles and put it back, leaving the rest as it
 * was. FillOnHover pairs a style that leaves out the button's panel with an event filter that
 * recolours the palette. DrawFocusMark serves the styles, while the grid's delegate draws its own
 * frame piece by piece.
 */
#include "ui/look/Look.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QPen>
#include <QProxyStyle>
#include <QTableWidget>

namespace look {

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    // Both roles are set because widgets differ in the one they draw with: labels use WindowText,
    // line edits use Text.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
    }
    widget->setPalette(palette);
}

void SetBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    // The scheme's text colour was made for the scheme's background, not for this one.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        for (auto role : {QPalette::WindowText, QPalette::Text}) {
            // isBrushSet is true only for a colour set explicitly, not for one taken from the
            // default palette, so a text colour given earlier survives.
            if (!palette.isBrushSet(group, role)) palette.setColor(group, role, kFixedText);
        }
    }
    widget->setPalette(palette);
    // Without this a plain child widget would not paint its Window colour, and its parent would
    // show through.
    widget->setAutoFillBackground(true);
}

QColor TextColour(const QWidget* widget) {
    return widget->palette().color(QPalette::Active, QPalette::WindowText);
}

QColor Background(const QWidget* widget) {
    return widget->palette().color(QPalette::Window);
}

void SetPixelFont(QWidget* widget, int pixels, bool bold) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    widget->setFont(font);
}

void ApplyPixelSizes(QWidget* form) {
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    // findChildren leaves out the form itself, which may carry the property too.
    widgets.prepend(form);
    for (QWidget* widget : widgets) {
        const QVariant pixels = widget->property("pixelSize");
        if (!pixels.isValid()) continue;
        QFont font = widget->font();
        font.setPixelSize(pixels.toInt());
        widget->setFont(font);
    }
}

void DrawFocusMark(QPainter& painter, const QWidget* widget, const QRect& rect) {
    // With no widget to ask for a text colour, the header blue stands in.
    const QColor colour = widget ? TextColour(widget) : kHeaderBlue;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colour, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the -2: a
    // rect covering pixels 0 to 19 is framed on pixels 1 and 18.
    painter.drawRect(rect.adjusted(1, 1, -2, -2));
    painter.restore();
}

namespace {

// The focus frame of the look rules in place of the style's.
class FocusMarkStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect) {
            DrawFocusMark(*painter, widget, option->rect);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// A pressed flat button would get the style's raised panel: it stays a flat fill instead.
class FlatPanelStyle : public FocusMarkStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // Drawing nothing here leaves the background fill from the palette visible, pressed or
        // not.
        if (element == PE_PanelButtonCommand) return;
        FocusMarkStyle::drawPrimitive(element, option, painter, widget);
    }
};

// Watches one button's entering, leaving and enabling; owned by the button.
class HoverFill : public QObject {
public:
    HoverFill(QAbstractButton* button, const QColor& rest, const QColor& hover)
        : QObject(button), button_(button), rest_(rest), hover_(hover) {
        button->installEventFilter(this);
        // Sets the resting colour at once, without waiting for a first Leave.
        Fill(false);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Enter:
                Fill(button_->isEnabled());
                break;
            case QEvent::Leave:
                Fill(false);
                break;
            case QEvent::EnabledChange:
                // A disabled button gets no leave it would act on; one enabled under the
                // mouse gets no enter.
                Fill(button_->isEnabled() && button_->underMouse());
                break;
            default:
                break;
        }
        // False lets the button handle the event as well.
        return false;
    }

private:
    void Fill(bool hovered) {
        QPalette palette = button_->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::Button, hovered ? hover_ : rest_);
        button_->setPalette(palette);
    }

    QAbstractButton* button_;
    QColor rest_;
    QColor hover_;
};

}  // namespace

void FillOnHover(QAbstractButton* button, const QColor& rest, const QColor& hover) {
    auto* style = new FlatPanelStyle;
    // setStyle takes no ownership and a style should serve this button alone, so the button is
    // made its parent.
    style->setParent(button);
    button->setStyle(style);
    // No pointer is kept: the button is the filter's parent and deletes it.
    new HoverFill(button, rest, hover);
}

void UseFocusMark(QWidget* widget) {
    auto* style = new FocusMarkStyle;
    style->setParent(widget);
    widget->setStyle(style);
}

void ConfigureGrid(QTableView* grid, const std::initializer_list<int>& columnWidths, int rowHeight,
                   int fontPixels) {
    // Columns must exist before their widths are set below; a grid with another model has to bring
    // its own.
    if (auto* table = qobject_cast<QTableWidget*>(grid))
        table->setColumnCount(static_cast<int>(columnWidths.size()));
    int column = 0;
    for (int width : columnWidths) grid->setColumnWidth(column++, width);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Set before the row height, since the style's own minimum could otherwise keep rows taller
    // than rowHeight.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setTextElideMode(Qt::ElideRight);
    grid->setWordWrap(false);
    grid->setShowGrid(false);
    grid->setFrameShape(QFrame::NoFrame);
    // A Tab stop whose arrow keys move the current row; Tab leaves it.
    grid->setFocusPolicy(Qt::TabFocus);
    grid->setTabKeyNavigation(false);
    // setItemDelegate takes no ownership, so the grid is given as the parent.
    grid->setItemDelegate(new HorizontalLineDelegate(grid));
    SetPixelFont(grid, fontPixels);
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, Qt::white);
    for (auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Text, kFixedText);
    grid->setPalette(palette);
}

void HorizontalLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QStyleOptionViewItem cell(option);
    // With the flag cleared, the style draws no focus frame around the single cell; the row's mark
    // below takes its place. The change is made on a copy because option is const.
    cell.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, cell, index);
    painter->save();
    painter->setPen(kGridLine);
    // Lies on the cell's last pixel row; the focus mark's lower edge runs one pixel above, so both
    // stay visible.
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
    // The mark frames the whole current row: each cell draws its part of the frame.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Only rows are compared, so the other cells of the current row go on to draw their part as
    // well.
    if (!view || !view->hasFocus() || view->currentIndex().row() != index.row()) return;
    const QRect r = option.rect;
    const bool first = index.column() == 0;
    const bool last = index.column() == index.model()->columnCount(index.parent()) - 1;
    painter->save();
    painter->setPen(QPen(kHeaderBlue, 1));
    // The top and bottom pieces join up across the columns. In a three-column grid, column 0 adds
    // the left edge, column 2 the right one and column 1 neither; a single column draws both.
    painter->drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
    painter->drawLine(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1);
    if (first) painter->drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
    if (last) painter->drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    painter->restore();
}

}  // namespace look
