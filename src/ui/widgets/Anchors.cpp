/*
 * Places widgets from their stored positions and the difference between the form's present and
 * drawn size.
 */
#include "ui/widgets/Anchors.h"

#include <QWidget>
#include <algorithm>

void Anchors::Add(QWidget* widget, int edges) {
    const QRect drawn = widget->geometry();
    items_.push_back({widget, drawn, drawn, edges});
}

void Anchors::FitWidth(const QWidget* widget, int wanted) {
    for (Item& item : items_) {
        if (item.widget != widget) continue;
        const int width = std::max(item.drawn.width(), wanted);
        // Drawn at left 100 and 50 wide, right() is 149; a wanted width of 70 puts left at 149 + 1
        // - 70 = 80, so the right edge stays put.
        if ((item.edges & Right) && !(item.edges & Left))
            item.place.setLeft(item.drawn.right() + 1 - width);
        else
            item.place.setWidth(width);
    }
}

// Starts from the stored place and not from the current geometry, so repeated resizes never add
// up.
void Anchors::Apply(const QSize& formSize) const {
    const int dx = formSize.width() - drawnSize_.width();
    const int dy = formSize.height() - drawnSize_.height();
    for (const Item& item : items_) {
        QRect place = item.place;
        if ((item.edges & Left) && (item.edges & Right))
            place.setWidth(std::max(0, place.width() + dx));
        else if (item.edges & Right)
            place.moveLeft(place.left() + dx);
        if (item.edges & Bottom) place.setHeight(std::max(0, place.height() + dy));
        item.widget->setGeometry(place);
    }
}
