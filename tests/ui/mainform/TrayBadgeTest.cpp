// The tray icon's badge: its text, and a picture drawn afresh at every size a tray asks for.
#include <gmock/gmock.h>

#include <QImage>
#include <QPixmap>

#include "pictures/SvgPicture.h"
#include "ui/look/Resources.h"
#include "ui/widgets/TrayBadge.h"

namespace {

const QString kAppIcon = QStringLiteral(":/icons/app.svg");

TEST(TrayBadgeTest, TextShowsUpToNineThenNinePlus) {
    const std::vector<std::pair<int, const char*>> cases = {{-1, ""}, {0, ""},    {1, "1"},
                                                            {9, "9"}, {10, "9+"}, {1000, "9+"}};
    for (const auto& [count, text] : cases) {
        EXPECT_EQ(traybadge::BadgeText(count).toStdString(), text) << count;
    }
}

// Pixels that differ between two pictures of one size, inside or outside a rectangle.
int Differing(const QImage& a, const QImage& b, const QRect& area, bool inside) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (area.contains(x, y) != inside) continue;
            if (a.pixel(x, y) != b.pixel(x, y)) ++differing;
        }
    }
    return differing;
}

TEST(TrayBadgeTest, EverySizeIsThePictureDrawnAtThatSizeWithTheBadgeOnTop) {
    InitTrayResources();
    for (int side : {16, 22, 24, 32, 48, 64, 128}) {
        SCOPED_TRACE(side);
        const QSize size(side, side);
        const QImage plain = DrawSvgPicture(kAppIcon, size).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(plain.isNull());
        const QImage unbadged = traybadge::BadgedIcon(kAppIcon, 0)
                                    .pixmap(size)
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(unbadged.size(), size);
        EXPECT_EQ(Differing(unbadged, plain, QRect(), false), 0) << "no badge, no change";

        for (int count : {3, 12}) {
            SCOPED_TRACE(count);
            const QImage badged = traybadge::BadgedIcon(kAppIcon, count)
                                      .pixmap(size)
                                      .toImage()
                                      .convertToFormat(QImage::Format_ARGB32);
            const QRect badge = traybadge::BadgeRect(QRect(QPoint(0, 0), size), count);
            ASSERT_TRUE(QRect(QPoint(0, 0), size).contains(badge));
            // Vectors at this very size, not a bitmap scaled from another: outside the badge the
            // picture is exactly the SVG rendered at this size.
            EXPECT_EQ(Differing(badged, plain, badge, false), 0);
            int red = 0;
            for (int y = badge.top(); y <= badge.bottom(); ++y) {
                for (int x = badge.left(); x <= badge.right(); ++x) {
                    const QColor colour = badged.pixelColor(x, y);
                    red += colour.red() > 180 && colour.green() < 110 && colour.blue() < 110;
                }
            }
            EXPECT_GT(red, badge.width() * badge.height() / 4) << "no red badge";
            EXPECT_GT(Differing(badged, plain, badge, true), badge.width() * badge.height() / 2);
        }
    }
}

TEST(TrayBadgeTest, BadgeSitsAtTheTopRightAndWidensForNinePlus) {
    const QRect icon(0, 0, 32, 32);
    const QRect one = traybadge::BadgeRect(icon, 1);
    const QRect many = traybadge::BadgeRect(icon, 10);
    EXPECT_EQ(one.topRight(), icon.topRight());
    EXPECT_EQ(many.topRight(), icon.topRight());
    EXPECT_EQ(one.width(), one.height());
    EXPECT_GT(many.width(), one.width());
    EXPECT_TRUE(traybadge::BadgeRect(icon, 0).isEmpty());
}

TEST(TrayBadgeTest, UnreadablePictureGivesNoIcon) {
    EXPECT_TRUE(traybadge::BadgedIcon(QStringLiteral(":/icons/missing.svg"), 2).isNull());
}

}  // namespace
