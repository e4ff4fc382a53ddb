/*
 * Rasterises an SVG file with QSvgRenderer onto an image cleared to transparent first, because a
 * new QImage starts with undefined pixels.
 */
#include "pictures/SvgPicture.h"

#include <QPainter>
#include <QSvgRenderer>

QImage DrawSvgPicture(const QString& path, const QSize& pixels) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || pixels.isEmpty()) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    painter.end();
    return image;
}
