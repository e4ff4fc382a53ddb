#include "ui/widgets/TrayBadge.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "ui/look/Pictures.h"

namespace traybadge {
namespace {

const QColor kBadgeRed(0xE5, 0x33, 0x2A);

// The square the picture fills: centred in rect, so a wide tray slot does not stretch it.
QRect IconSquare(const QRect& rect) {
    const int side = std::min(rect.width(), rect.height());
    return QRect(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side,
                 side);
}

QFont BadgeFont(int diameter, const QString& text) {
    QFont font;
    font.setBold(true);
    // Two characters need a smaller size to stay inside a badge that may not grow much wider.
    const double share = text.size() > 1 ? 0.62 : 0.74;
    font.setPixelSize(std::max(5, static_cast<int>(std::lround(diameter * share))));
    return font;
}

// Draws the picture at the size asked for, never a bitmap scaled up or down: the drawing made
// of the SVG while building where there is one of that very size (those of the sizes trays
// commonly ask for, see Pictures.h), else the SVG itself, through Qt's SVG icon plugin. The
// program does not link Qt SVG: it is loaded only when a tray asks for another size.
class BadgeEngine : public QIconEngine {
public:
    BadgeEngine(QString path, int count) : path_(std::move(path)), count_(count) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        if (isNull() || rect.isEmpty()) return;
        const QRect square = IconSquare(rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QPixmap drawn = DrawingOfSize(square.size() * painter->device()->devicePixelRatioF());
        if (!drawn.isNull()) {
            painter->drawPixmap(square, drawn);
        } else {
            Svg().paint(painter, square);
        }
        PaintBadge(*painter, square, count_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        const QSize pixels = size * scale;
        if (isNull() || pixels.isEmpty()) return {};
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            paint(&painter, QRect(QPoint(0, 0), pixels), mode, state);
        }
        QPixmap picture = QPixmap::fromImage(std::move(image));
        picture.setDevicePixelRatio(scale);
        return picture;
    }

    // The sizes trays commonly ask for; any other is drawn just as well on request.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        if (isNull()) return {};
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24),
                QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    }

    bool isNull() override { return !QFile::exists(path_); }
    QIconEngine* clone() const override { return new BadgeEngine(path_, count_); }
    QString key() const override { return QStringLiteral("plenko-tray-badge"); }

private:
    // Both made at the first drawing: a tray icon that is never drawn costs nothing.
    QPixmap DrawingOfSize(const QSize& pixels) {
        if (!drawings_) drawings_ = PictureIcon(QFileInfo(path_).completeBaseName());
        if (!drawings_->availableSizes().contains(pixels)) return {};
        return drawings_->pixmap(pixels, 1.0);
    }

    const QIcon& Svg() {
        if (!svg_) svg_ = QIcon(path_);
        return *svg_;
    }

    QString path_;
    int count_;
    std::optional<QIcon> drawings_;
    std::optional<QIcon> svg_;
};

}  // namespace

QString BadgeText(int count) {
    if (count <= 0) return {};
    if (count > 9) return QStringLiteral("9+");
    return QString::number(count);
}

QRect BadgeRect(const QRect& iconRect, int count) {
    const QString text = BadgeText(count);
    if (text.isEmpty() || iconRect.isEmpty()) return {};
    const int side = std::min(iconRect.width(), iconRect.height());
    // Big enough to read at 16 pixels, small enough to leave the picture recognisable.
    const int diameter = std::max(7, static_cast<int>(std::lround(side * 0.56)));
    int width = diameter;
    if (text.size() > 1) {
        const QFontMetricsF metrics(BadgeFont(diameter, text));
        width = static_cast<int>(std::ceil(metrics.horizontalAdvance(text) + diameter * 0.3));
        width = std::clamp(width, diameter, iconRect.width());
    }
    return QRect(iconRect.right() + 1 - width, iconRect.top(), width, diameter);
}

void PaintBadge(QPainter& painter, const QRect& iconRect, int count) {
    const QRect badge = BadgeRect(iconRect, count);
    if (badge.isEmpty()) return;
    const QString text = BadgeText(count);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A thin light ring keeps the red apart from the blue tile beneath it.
    const qreal ring = std::max(1.0, badge.height() / 12.0);
    const QRectF shape = QRectF(badge).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
    const qreal radius = shape.height() / 2;
    painter.setPen(QPen(Qt::white, ring));
    painter.setBrush(kBadgeRed);
    painter.drawRoundedRect(shape, radius, radius);
    painter.setPen(Qt::white);
    painter.setFont(BadgeFont(badge.height(), text));
    painter.drawText(QRectF(badge), Qt::AlignCenter, text);
    painter.restore();
}

QIcon BadgedIcon(const QString& svgPath, int count) {
    auto engine = std::make_unique<BadgeEngine>(svgPath, count);
    if (engine->isNull()) return {};
    return QIcon(engine.release());
}

}  // namespace traybadge
