#include "SvgPicture.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

QPixmap RenderSvgPicture(const QString& path, const QSize& size, qreal ratio) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || size.isEmpty()) return {};
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Qt's raster engine hands a fill of many spans (rows, and the partly covered pixels of
    // smoothed edges) to a thread pool whose hand-over the thread sanitizer cannot see through
    // the uninstrumented Qt libraries. Drawn one pixel row at a time, every fill of our simple
    // pictures stays small enough to run on this thread; the picture comes out the same.
    constexpr int kBand = 1;
    for (int top = 0; top < image.height(); top += kBand) {
        // A whole-pixel clip in device coordinates, so that the engine clips while it rasterises.
        painter.resetTransform();
        painter.setClipRect(QRect(0, top, image.width(), kBand));
        painter.scale(ratio, ratio);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    painter.end();
    QPixmap picture = QPixmap::fromImage(std::move(image));
    picture.setDevicePixelRatio(ratio);
    return picture;
}

QSize SvgPictureSize(const QString& path) {
    return QSvgRenderer(path).defaultSize();
}
