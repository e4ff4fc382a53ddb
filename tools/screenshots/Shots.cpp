/*
 * Runs a screenshot program's drawing callback inside a QApplication and turns its result into an
 * exit status; the callback can use the Save and Settle helpers while the application exists.
 */
#include "screenshots/Shots.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace shots {

int Run(int argc, char** argv, const std::function<bool(const QString& out)>& draw) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s output-folder\n", argv[0]);
        return 2;
    }
    // Qt gets the program name alone, so it does not parse the folder; qtArgc precedes app because
    // QApplication keeps a reference to it.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    return draw(out) ? 0 : 1;
}

void Settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Save(const QImage& image, const QString& path) {
    const bool ok = image.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

bool Save(QWidget* widget, const QString& path) {
    return Save(widget->grab().toImage(), path);
}

}  // namespace shots
