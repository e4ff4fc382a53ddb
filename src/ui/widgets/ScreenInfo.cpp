#include "ui/widgets/ScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
std::optional<ScreenGeometry>& Override() {
    static std::optional<ScreenGeometry> geometry;
    return geometry;
}
}  // namespace

ScreenGeometry PrimaryScreenGeometry() {
    if (Override()) return *Override();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768)};
    return {screen->geometry(), screen->availableGeometry()};
}

ScreenGeometry ScreenGeometryOf(const QWidget* window) {
    if (Override()) return *Override();
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) return PrimaryScreenGeometry();
    return {screen->geometry(), screen->availableGeometry()};
}

void SetPrimaryScreenForTesting(std::optional<ScreenGeometry> geometry) {
    Override() = std::move(geometry);
}
