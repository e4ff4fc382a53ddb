// A hidden window keeps its backing store, an image of its whole size, until it is shown again:
// the login window through a whole session, the main window while it sits in the tray. This
// shrinks the store to nothing soon after the window is hidden; the next paint, when the window
// is shown again, sizes it anew. The native window stays, so the desktop sees the same window
// come back.
#pragma once

class QWidget;

namespace widgets {

void ReleaseBackingStoreWhileHidden(QWidget* window);

}  // namespace widgets
