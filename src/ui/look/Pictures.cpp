/*
 * Finds a picture's drawings by listing its resource folder and takes their sizes from the file
 * names, so nothing is decoded just to choose one. PictureIcon decodes them all and caches the
 * icon by name. PicturePixmap decodes the one it picks, scales it if needed and keeps nothing, so
 * its caller decides how long the pixels live.
 */
#include "ui/look/Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <vector>

namespace {

struct Drawing {
    QString path;
    QSize size;
};

// The drawings of one picture, smallest first. File names are their sizes ("294x555.png").
std::vector<Drawing> DrawingsOf(const QString& name) {
    const QString folder = QStringLiteral(":/pictures/") + name;
    std::vector<Drawing> drawings;
    for (const QString& file : QDir(folder).entryList(QDir::Files)) {
        const QStringList sides = QFileInfo(file).completeBaseName().split(QLatin1Char('x'));
        // A missing or non-numeric part becomes 0, which makes the size empty and the file skipped
        // below. "294x555.png" gives 294 by 555.
        const QSize size(sides.value(0).toInt(), sides.value(1).toInt());
        if (sides.size() == 2 && !size.isEmpty()) drawings.push_back({folder + '/' + file, size});
    }
    std::sort(drawings.begin(), drawings.end(),
              [](const Drawing& a, const Drawing& b) { return a.size.width() < b.size.width(); });
    return drawings;
}

// Read as PNG by name only: left to itself, Qt's reader loads every image plugin to ask it.
QImage ReadDrawing(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace

QIcon PictureIcon(const QString& name) {
    // An icon decodes all its drawings when made; the windows share one per picture.
    static QHash<QString, QIcon> made;
    auto found = made.find(name);
    if (found != made.end()) return *found;
    QIcon icon;
    for (const Drawing& drawing : DrawingsOf(name)) {
        icon.addPixmap(QPixmap::fromImage(ReadDrawing(drawing.path)));
    }
    // A name without drawings is cached too, as an empty icon.
    made.insert(name, icon);
    return icon;
}

QPixmap PicturePixmap(const QString& name, const QSize& size, qreal ratio) {
    const std::vector<Drawing> drawings = DrawingsOf(name);
    // Device pixels: 100 by 40 at ratio 1.5 asks for 150 by 60. With drawings of 100 by 40 and 200
    // by 80, the second is chosen and scaled down.
    const QSize pixels = size * ratio;
    if (drawings.empty() || pixels.isEmpty()) return {};
    auto chosen = std::find_if(drawings.begin(), drawings.end(), [&](const Drawing& drawing) {
        return drawing.size.width() >= pixels.width() && drawing.size.height() >= pixels.height();
    });
    // None is large enough, so the last and widest is used; the list is known not to be empty
    // here.
    if (chosen == drawings.end()) --chosen;
    QImage image = ReadDrawing(chosen->path);
    if (image.size() != pixels) {
        image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPixmap picture = QPixmap::fromImage(std::move(image));
    // Makes 150 pixels at ratio 1.5 count as 100 when drawn.
    picture.setDevicePixelRatio(ratio);
    return picture;
}

QSize PictureSize(const QString& name) {
    const std::vector<Drawing> drawings = DrawingsOf(name);
    return drawings.empty() ? QSize() : drawings.front().size;
}
