// Draws one of our SVG pictures into an image of a given pixel size: how the build draws the
// windows' pictures, and the reference the tests hold the tray and the pictures to. Needs no
// QGuiApplication.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The picture stretched to fill `pixels` exactly, premultiplied ARGB; a null image when the
// picture cannot be read or the size is empty.
QImage DrawSvgPicture(const QString& path, const QSize& pixels);
