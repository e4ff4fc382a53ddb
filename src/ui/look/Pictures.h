// The pictures and icons the windows show. They are drawn from resources/*.svg while building,
// at every size they are shown at (src/ui/CMakeLists.txt), so that no SVG is parsed or drawn
// at start. Names are the SVG's: "app", "sync", "login-background"...
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// An icon with every size drawn; Qt picks the nearest for each use. Window thread only.
QIcon PictureIcon(const QString& name);

// The picture at `size` for a screen of the given pixel ratio: the drawing of that very size
// when there is one, else the next larger (or the largest) scaled smoothly.
QPixmap PicturePixmap(const QString& name, const QSize& size, qreal ratio);

// The picture's own size: its smallest drawing, the 1x one.
QSize PictureSize(const QString& name);
