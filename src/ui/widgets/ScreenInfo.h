// The primary screen's whole area and work area, read through Qt, behind a seam for tests.
#pragma once

#include <QRect>
#include <optional>

struct ScreenGeometry {
    QRect bounds;    // the whole monitor
    QRect workArea;  // without task bars and panels
};

ScreenGeometry PrimaryScreenGeometry();
// Nothing restores the real screen.
void SetPrimaryScreenForTesting(std::optional<ScreenGeometry> geometry);
