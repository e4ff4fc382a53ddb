// Build-time tool: draws an SVG picture into a PNG of the given pixel size, so that the program
// shows ready pictures and never parses SVG to start up.
//   plenko-render-picture PICTURE.svg WIDTHxHEIGHT OUT.png
// Shapes and gradients need no QGuiApplication, nor the display a build may lack; text would,
// so the pictures carry none.
#include <QStringList>
#include <cstdio>

#include "pictures/SvgPicture.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s picture.svg WIDTHxHEIGHT out.png\n", argv[0]);
        return 2;
    }
    const QStringList sides = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('x'));
    const QSize size(sides.value(0).toInt(), sides.value(1).toInt());
    const QImage image =
        sides.size() == 2 ? DrawSvgPicture(QString::fromLocal8Bit(argv[1]), size) : QImage();
    if (image.isNull()) {
        std::fprintf(stderr, "%s: cannot draw %s at %s\n", argv[0], argv[1], argv[2]);
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
