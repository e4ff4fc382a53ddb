// Draws one of our SVG pictures into a pixmap of a given size.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The picture stretched to fill `size` exactly (logical pixels at `ratio` device pixels each).
// A null pixmap when the picture cannot be read.
QPixmap RenderSvgPicture(const QString& path, const QSize& size, qreal ratio);

// The picture's own size (its width and height attributes); empty when it cannot be read.
QSize SvgPictureSize(const QString& path);
