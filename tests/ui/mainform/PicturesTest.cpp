// The windows' pictures, drawn from the SVGs while building: each drawing is the SVG drawn at its
// size, and a window gets the picture at the size and pixel ratio it asks for.
#include <gmock/gmock.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <cstdlib>

#include "pictures/SvgPicture.h"
#include "ui/look/Pictures.h"

namespace {

// The largest difference of any channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            for (int shift : {0, 8, 16, 24}) {
                largest = std::max(largest,
                                   std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
            }
        }
    }
    return largest;
}

struct Picture {
    const char* name;
    const char* svg;  // under resources/
    QSize size;       // its own (1x) size
};

const Picture kPictures[] = {
    {"app", "icons/app.svg", {16, 16}},
    {"app-offline", "icons/app-offline.svg", {16, 16}},
    {"close", "icons/close.svg", {14, 14}},
    {"sync", "icons/sync.svg", {16, 16}},
    {"website", "icons/website.svg", {16, 16}},
    {"language", "icons/language.svg", {16, 16}},
    {"logout", "icons/logout.svg", {16, 16}},
    {"exit", "icons/exit.svg", {16, 16}},
    {"login-background", "login-background.svg", {294, 555}},
    {"about-background", "about-background.svg", {500, 280}},
};

QString SourceOf(const Picture& picture) {
    return QStringLiteral(PLENKO_RESOURCES_DIR "/") + picture.svg;
}

TEST(PicturesTest, EachDrawingIsItsSvgDrawnAtThatSize) {
    for (const Picture& picture : kPictures) {
        SCOPED_TRACE(picture.name);
        const QString name = QString::fromLatin1(picture.name);
        EXPECT_EQ(PictureSize(name), picture.size);
        // Every ratio a window may ask for at 1x and 2x, whichever drawing answers it.
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(ratio);
            const QPixmap shown = PicturePixmap(name, picture.size, ratio);
            ASSERT_EQ(shown.size(), picture.size * ratio);
            EXPECT_EQ(shown.devicePixelRatio(), ratio);
            const QImage drawn = DrawSvgPicture(SourceOf(picture), picture.size * ratio);
            ASSERT_FALSE(drawn.isNull());
            // PNG keeps colours unpremultiplied: half-transparent edges may round by one.
            EXPECT_LE(LargestDifference(shown.toImage(), drawn), 1);
        }
    }
}

TEST(PicturesTest, OtherRatiosAreScaledFromTheNextLargerDrawing) {
    const QString name = QStringLiteral("login-background");
    const QSize size(294, 555);
    const QImage large =
        DrawSvgPicture(QStringLiteral(PLENKO_RESOURCES_DIR "/login-background.svg"), size * 1.5);
    for (const qreal ratio : {1.25, 1.5, 3.0}) {
        SCOPED_TRACE(ratio);
        const QPixmap shown = PicturePixmap(name, size, ratio);
        EXPECT_EQ(shown.size(), size * ratio);
        EXPECT_EQ(shown.deviceIndependentSize().toSize(), size);
    }
    // Scaled down from the 2x drawing, so nearer the SVG drawn at that size than the 1x one
    // blown up would be.
    const QImage upFrom1x =
        PicturePixmap(name, size, 1.0)
            .toImage()
            .scaled(size * 1.5, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage shown = PicturePixmap(name, size, 1.5).toImage();
    EXPECT_LT(LargestDifference(shown, large), LargestDifference(upFrom1x, large));
}

TEST(PicturesTest, IconsCarryTheirDrawingsAndUnknownNamesGiveNothing) {
    const QIcon app = PictureIcon(QStringLiteral("app"));
    EXPECT_THAT(app.availableSizes(),
                testing::UnorderedElementsAre(QSize(16, 16), QSize(22, 22), QSize(24, 24),
                                              QSize(32, 32), QSize(48, 48), QSize(64, 64)));
    EXPECT_THAT(PictureIcon(QStringLiteral("sync")).availableSizes(),
                testing::UnorderedElementsAre(QSize(16, 16), QSize(32, 32)));
    EXPECT_TRUE(PictureIcon(QStringLiteral("missing")).isNull());
    EXPECT_TRUE(PicturePixmap(QStringLiteral("missing"), QSize(16, 16), 1.0).isNull());
    EXPECT_FALSE(PictureSize(QStringLiteral("missing")).isValid());
    EXPECT_TRUE(PicturePixmap(QStringLiteral("app"), QSize(), 1.0).isNull());
}

}  // namespace
