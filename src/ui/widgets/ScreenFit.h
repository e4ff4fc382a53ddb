// Keeps windows wholly inside the available area of their screen, title bar and frame
// included: on a small screen a window placed by its design size alone opens with its title
// bar above the screen, where it cannot be moved back.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace widgets {

// Where a window of the given size and frame, whose frame's top left corner is asked for at
// place, goes inside area: shrunk towards its minimum size where it is too big, then moved
// as little as it takes. A window that cannot fit keeps its title bar inside.
struct Fitted {
    QPoint place;  // the frame's top left corner
    QSize size;    // the window's own size, without the frame
};
Fitted FitInside(QPoint place, QSize size, QMargins frame, QSize minimum, const QRect& area);

// Fits the window now, with its frame as far as it is known; before the window manager has
// framed it, with the frame of the last window it framed.
void FitInsideScreen(QWidget* window);

// Fits the window at each show and once more when the window manager has put its frame
// around it, so that the frame's real size counts.
void KeepInsideScreen(QWidget* window);

}  // namespace widgets
