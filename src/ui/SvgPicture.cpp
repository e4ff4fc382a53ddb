/*
 * Rasterises an SVG at device resolution and marks the pixmap with its ratio, so it still measures
 * its logical size.
 */
#include "SvgPicture.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

QPixmap RenderSvgPicture(const QString& path, const QSize& size, qreal ratio) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || size.isEmpty()) return {};
    // 120 by 80 at ratio 1.5 makes 180 by 120 real pixels.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size * ratio)));
    painter.end();
    QPixmap picture = QPixmap::fromImage(std::move(image));
    picture.setDevicePixelRatio(ratio);
    return picture;
}

QSize SvgPictureSize(const QString& path) {
    return QSvgRenderer(path).defaultSize();
}
