// Colours, fonts and grid settings shared by the windows. Colours go through
// the palette (not style sheets) so that they apply at once and can be read back.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QTableWidget;
class QWidget;

namespace look {

inline const QColor kHeaderBlue{0x14, 0x5B, 0xCC};  // #145BCC
inline const QColor kPaleBlue{0xEB, 0xF2, 0xF9};    // #EBF2F9
inline const QColor kHoverBlue{0x32, 0x80, 0xFC};   // #3280FC
inline const QColor kLinkGrey{0x5D, 0x5D, 0x5D};    // #5D5D5D
inline const QColor kLinkHover{0x14, 0x14, 0x14};   // #141414
inline const QColor kPagerGrey{0x64, 0x64, 0x64};   // #646464
inline const QColor kMenuBars{0xC0, 0xC0, 0xC0};    // #C0C0C0
inline const QColor kCellGrey{0x80, 0x80, 0x80};
inline const QColor kGridLine{0xE6, 0xE6, 0xE6};

// Text colour of the enabled states; a disabled widget keeps the style's grey.
void SetTextColour(QWidget* widget, const QColor& colour);
// Opaque background.
void SetBackground(QWidget* widget, const QColor& colour);
QColor TextColour(const QWidget* widget);
QColor Background(const QWidget* widget);
void SetPixelFont(QWidget* widget, int pixels, bool bold = false);

// No headers, whole-row selection, per-pixel scrolling, no horizontal scroll bar, elided text,
// horizontal grid lines only, white and flat.
void ConfigureGrid(QTableWidget* grid, const std::initializer_list<int>& columnWidths,
                   int rowHeight, int fontPixels);

// Draws each cell as usual and then the horizontal line under it.
class HorizontalLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace look
