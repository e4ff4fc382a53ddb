// The primary screen's whole area and work area, read through Qt, behind a seam for tests.
#pragma once

#include <QRect>
#include <optional>

class QWidget;

struct ScreenGeometry {
    QRect bounds;    // the whole monitor
    QRect workArea;  // without task bars and panels
};

ScreenGeometry PrimaryScreenGeometry();
// The screen the window is on (the primary one while the tests set one).
ScreenGeometry ScreenGeometryOf(const QWidget* window);
// Nothing restores the real screen.
void SetPrimaryScreenForTesting(std::optional<ScreenGeometry> geometry);
