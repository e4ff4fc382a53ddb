// The windows' look that a .ui file cannot say, and the one rule every window follows:
// - Fixed looks live in the .ui files: cursors, alignments, frames, font family and weight,
//   and fixed colours as the `palette` property (active and inactive groups; a disabled
//   widget keeps the style's grey unless the .ui gives disabled colours too).
// - Font sizes are pixels, which a .ui font cannot hold: the .ui sets the dynamic property
//   `pixelSize` and the window calls ApplyPixelSizes once after setupUi.
// - A colour that changes with state (selected, hovered, placeholder, message kind) is code's
//   alone: code sets its resting value as well, through the functions below, and the .ui
//   leaves that role's active and inactive colours out.
// - Colours go through the palette, never style sheets, so that they apply at once and can be
//   read back.
// - A fixed background always comes with fixed text colours (the .ui's or kFixedText), and
//   text that follows the desktop's colour scheme sits on the scheme's background: a dark
//   scheme's light text on a fixed white fill would vanish.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QAbstractButton;
class QPainter;
class QRect;
class QTableView;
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
// The text on a fixed background that gives no text colour of its own.
inline const QColor kFixedText{0x00, 0x00, 0x00};

// Text colour of the enabled states; a disabled widget keeps the style's grey.
void SetTextColour(QWidget* widget, const QColor& colour);
// Opaque background; its text roles get kFixedText unless the widget has fixed them already.
void SetBackground(QWidget* widget, const QColor& colour);
QColor TextColour(const QWidget* widget);
QColor Background(const QWidget* widget);
void SetPixelFont(QWidget* widget, int pixels, bool bold = false);

// Gives the form, and each widget in it, whose .ui sets `pixelSize` a font of that many
// pixels, keeping the rest of its font.
void ApplyPixelSizes(QWidget* form);

// The keyboard's focus mark: a one-pixel frame just inside rect in the widget's own text
// colour, which the fixed looks already keep readable on the widget's background, so the mark
// never clashes with them as the style's own highlight would.
void DrawFocusMark(QPainter& painter, const QWidget* widget, const QRect& rect);
// Buttons, check boxes and radio buttons draw their focus in the style's place (around the
// caption) as that mark.
void UseFocusMark(QWidget* widget);

// A flat button filled from its palette (autoFillBackground) gets `hover` as its Button
// colour while the mouse is over it and it is enabled, and `rest` otherwise; the .ui may give
// its disabled colours. Pressed, it stays a flat fill.
void FillOnHover(QAbstractButton* button, const QColor& rest, const QColor& hover);

// No headers, whole-row selection, per-pixel scrolling, no horizontal scroll bar, elided text,
// horizontal grid lines only, white and flat. A grid on a model of its own has that model set
// already (it gives the columns); a QTableWidget gets one column per width.
void ConfigureGrid(QTableView* grid, const std::initializer_list<int>& columnWidths, int rowHeight,
                   int fontPixels);

// Draws each cell as usual and then the horizontal line under it; while the grid has the focus,
// its current row carries the focus mark.
class HorizontalLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace look
