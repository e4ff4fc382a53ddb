// Renders the README's pictures of the program on the desktop: the tray icon with its badge at
// the sizes trays use, and a desktop notification of new items as the running notification
// daemon draws it (scripts/desktop-screenshots.sh runs one under Xvfb). Argument: the output
// folder.
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

#include "api/ApiState.h"
#include "pictures/SvgPicture.h"
#include "plenko/Version.h"
#include "screenshots/Shots.h"
#include "ui/look/Resources.h"
#include "ui/widgets/DesktopNotifications.h"
#include "ui/widgets/TrayBadge.h"

namespace {

const QString kAppIcon = QStringLiteral(":/icons/app.svg");

// Large icons with no badge, one item and more than nine, over a strip as a dark panel shows
// the icon at the sizes trays ask for.
QImage BadgePicture() {
    QImage image(600, 300, QImage::Format_ARGB32);
    image.fill(QColor(0xF4, 0xF6, 0xF9));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setPixelSize(15);
    painter.setFont(font);
    const int counts[] = {0, 1, 12};
    for (int i = 0; i < 3; ++i) {
        const QRect place(40 + i * 190, 20, 128, 128);
        traybadge::BadgedIcon(kAppIcon, counts[i]).paint(&painter, place);
        painter.setPen(QColor(0x33, 0x33, 0x33));
        painter.drawText(QRect(place.x() - 20, place.bottom() + 8, 168, 24), Qt::AlignCenter,
                         counts[i] == 0 ? QStringLiteral("nothing new")
                                        : QStringLiteral("%1 new").arg(counts[i]));
    }
    const QRect panel(0, 210, 600, 90);
    painter.fillRect(panel, QColor(0x2B, 0x2E, 0x35));
    int x = 40;
    for (int side : {16, 22, 24, 32, 48, 64}) {
        const QRect place(x, panel.center().y() - side / 2, side, side);
        traybadge::BadgedIcon(kAppIcon, 3).paint(&painter, place);
        x += side + 40;
    }
    return image;
}

// The smallest rectangle around everything that is not the black root window.
QRect Drawn(const QImage& screen) {
    QRect box;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if ((screen.pixel(x, y) & 0xFFFFFF) != 0) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

bool NotificationPicture(const QString& path) {
    QElapsedTimer waited;
    waited.start();
    while (!DesktopNotifications::ServiceOffered()) {
        if (waited.elapsed() > 10000) {
            std::fprintf(stderr, "no notification daemon on the session bus\n");
            return false;
        }
        shots::Settle(100);
    }
    DesktopNotifications notices;
    notices.SetApplication(QString::fromUtf8("Plenko桌面提醒工具"), QStringLiteral(PLENKO_APP_ID),
                           DrawSvgPicture(kAppIcon, QSize(64, 64)));
    notices.SetActionLabel(QString::fromUtf8("打开主窗口"));
    notices.Show(plenko::btBug, QString::fromUtf8("新的条目: bugs [3]"),
                 {QString::fromUtf8("#1042 登录页在窄屏上按钮错位"),
                  QString::fromUtf8("#1041 导出报表时日期格式不对"),
                  QString::fromUtf8("#1039 搜索结果分页后丢失筛选条件")});
    shots::Settle(1500);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QRect drawn = Drawn(screen);
    if (drawn.isEmpty()) {
        std::fprintf(stderr, "the daemon drew nothing\n");
        return false;
    }
    return shots::Save(screen.copy(drawn.adjusted(-12, -12, 12, 12) & screen.rect()), path);
}

}  // namespace

int main(int argc, char** argv) {
    return shots::Run(argc, argv, [](const QString& out) {
        InitTrayResources();
        bool ok = shots::Save(BadgePicture(), out + "/tray-badge.png");
        ok = NotificationPicture(out + "/desktop-notification.png") && ok;
        return ok;
    });
}
