// The tray icon as a user meets it: on an XEmbed tray (icewm's) a real click, on a
// StatusNotifierItem tray (our watcher on the private bus, as KDE or GNOME's AppIndicator
// extension runs one) the activation such a tray sends; and the count of new items on it.
#include <gmock/gmock.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QtEndian>
#include <memory>
#include <vector>

#include "desktop/AppOnDesktop.h"
#include "desktop/StatusNotifierWatcherDouble.h"

using namespace desktoptest;

namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// A call from a stranger's connection, answered while the event loop runs: the item lives on
// the window thread, which a blocking call would hold.
QDBusMessage CallItem(const QString& service, const QString& interface, const QString& member,
                      const QVariantList& args) {
    QDBusConnection bus = StrangerConnection();
    QDBusMessage call = QDBusMessage::createMethodCall(service, kItemPath, interface, member);
    call.setArguments(args);
    QDBusPendingCall pending = bus.asyncCall(call);
    WaitUntil([&] { return pending.isFinished(); }, kPatience);
    const QDBusMessage reply = pending.reply();
    QDBusConnection::disconnectFromBus(bus.name());
    return reply;
}

QVariant ItemProperty(const QString& service, const QString& name) {
    const QDBusMessage reply = CallItem(service, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {kItemInterface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// An item's pictures, a(iiay) of ARGB32 in network byte order.
struct Pixmap {
    int width = 0, height = 0;
    QByteArray data;
};

std::vector<Pixmap> ReadPixmaps(const QDBusArgument& argument) {
    std::vector<Pixmap> pixmaps;
    argument.beginArray();
    while (!argument.atEnd()) {
        Pixmap pixmap;
        argument.beginStructure();
        argument >> pixmap.width >> pixmap.height >> pixmap.data;
        argument.endStructure();
        pixmaps.push_back(pixmap);
    }
    argument.endArray();
    return pixmaps;
}

// The largest of the item's pictures.
QImage LargestPixmap(const QVariant& value) {
    QImage largest;
    for (const Pixmap& p : ReadPixmaps(value.value<QDBusArgument>())) {
        if (p.width <= largest.width() || p.data.size() < 4LL * p.width * p.height) continue;
        QImage image(p.width, p.height, QImage::Format_ARGB32);
        const auto* pixels = reinterpret_cast<const quint32*>(p.data.constData());
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                image.setPixel(x, y, qFromBigEndian(pixels[y * p.width + x]));
            }
        }
        largest = image;
    }
    return largest;
}

// The tool tip's title and text, (sa(iiay)ss).
QString ToolTipText(const QVariant& value) {
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString icon, title, text;
    argument.beginStructure();
    argument >> icon;
    ReadPixmaps(argument);
    argument >> title >> text;
    argument.endStructure();
    return text.isEmpty() ? title : title + "\n" + text;
}

// Strongly red pixels in the top right quarter, where the badge sits.
int RedInTopRight(const QImage& image) {
    int red = 0;
    for (int y = 0; y < image.height() / 2; ++y) {
        for (int x = image.width() / 2; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            red += colour.red() > 180 && colour.green() < 110 && colour.blue() < 110;
        }
    }
    return red;
}

// Qt asks once per program whether a StatusNotifierItem host is there, before its first tray
// icon: the watcher runs before any window exists and for the whole suite.
class StatusNotifierTrayTest : public AppOnDesktopTest {
protected:
    static void SetUpTestSuite() { watcher = new StatusNotifierWatcherDouble; }
    static void TearDownTestSuite() {
        delete watcher;
        watcher = nullptr;
    }

    // The bus name the program's item registered with the watcher.
    QString Item() {
        EXPECT_TRUE(WaitUntil([] { return !watcher->Items().isEmpty(); }, kPatience))
            << "the tray icon never registered";
        return watcher->Items().isEmpty() ? QString() : watcher->Items().last();
    }

    static StatusNotifierWatcherDouble* watcher;
};

StatusNotifierWatcherDouble* StatusNotifierTrayTest::watcher = nullptr;

TEST_F(StatusNotifierTrayTest, ActivatingTheItemBringsTheMainWindowForward) {
    ShowMain();
    const QString item = Item();
    ASSERT_FALSE(item.isEmpty());
    MinimiseToTray();

    // A click on the item in the panel: the tray sends Activate, never a double click.
    const QDBusMessage reply = CallItem(item, kItemInterface, QStringLiteral("Activate"), {0, 0});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return MainInView(); }, kPatience));
    EXPECT_FALSE(main().IsMinimisedState());
    EXPECT_TRUE(WaitUntil([&] { return main().isActiveWindow(); }, kPatience));

    // A second activation leaves it in view: no toggle.
    CallItem(item, kItemInterface, QStringLiteral("Activate"), {0, 0});
    QTest::qWait(300);
    EXPECT_TRUE(MainInView());
}

TEST_F(StatusNotifierTrayTest, BadgeAndHintCountNewItemsUntilTheWindowIsShown) {
    ShowMain();
    const QString item = Item();
    ASSERT_FALSE(item.isEmpty());
    // The first load, to a closed port, fails; the hint then says so before any counts.
    ASSERT_TRUE(WaitUntil([&] { return !main().IsLoading(); }, kPatience));
    const QString appName = Tray()->toolTip();
    const QImage plain = LargestPixmap(ItemProperty(item, QStringLiteral("IconPixmap")));
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(RedInTopRight(plain), 0);

    ShowList(plenko::btBug, {1, 2});  // seeds the lists while the window is in view
    ShowList(plenko::btTask, {1});
    MinimiseToTray();

    struct Step {
        plenko::BrowseType tab;
        std::vector<int> ids;
        int badge;
        const char* counts;  // what the hint adds after the name, host and state
    };
    const std::vector<Step> steps = {
        {plenko::btBug, {3, 1, 2}, 1, "\nBug: 1"},
        {plenko::btTask, {2, 3, 1}, 3, "\n任务: 2\nBug: 1"},
        {plenko::btBug, {3, 1, 2}, 3, "\n任务: 2\nBug: 1"},  // seen before: nothing new
        {plenko::btBug, {13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3}, 13, "\n任务: 2\nBug: 11"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.badge);
        ShowList(step.tab, step.ids);
        EXPECT_EQ(main().Announcements().BadgeCount(), step.badge);
        const QString hint = appName + QString::fromUtf8(step.counts);
        EXPECT_EQ(Tray()->toolTip(), hint);
        // What the panel reads from the item.
        EXPECT_TRUE(WaitUntil(
            [&] {
                return ToolTipText(ItemProperty(item, QStringLiteral("ToolTip"))).contains(hint);
            },
            kPatience))
            << ToolTipText(ItemProperty(item, QStringLiteral("ToolTip"))).toStdString();
        const QImage badged = LargestPixmap(ItemProperty(item, QStringLiteral("IconPixmap")));
        EXPECT_GT(RedInTopRight(badged), badged.width() * badged.height() / 40);
    }

    main().MenuItemOpenClick();
    ASSERT_TRUE(WaitUntil([&] { return MainInView(); }, kPatience));
    EXPECT_EQ(main().Announcements().BadgeCount(), 0);
    EXPECT_EQ(Tray()->toolTip(), appName);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return RedInTopRight(LargestPixmap(ItemProperty(item, QStringLiteral("IconPixmap")))) ==
                   0;
        },
        kPatience));
    // Items that arrive while the window is in view are seen there, not counted.
    ShowList(plenko::btBug, {14, 13});
    EXPECT_EQ(main().Announcements().BadgeCount(), 0);
}

// icewm's XEmbed tray holds the icon as a window of the program's own.
class XEmbedTrayTest : public AppOnDesktopTest {
protected:
    QWidget* TrayIconWindow() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QSystemTrayIconSys") && widget->isVisible()) return widget;
        }
        return nullptr;
    }
};

TEST_F(XEmbedTrayTest, ASingleClickOnTheIconBringsTheMainWindowForward) {
    ASSERT_NE(probe.SelectionOwner("_NET_SYSTEM_TRAY_S0"), XCB_WINDOW_NONE) << "no XEmbed tray";
    ShowMain();
    QWidget* icon = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (icon = TrayIconWindow()) && probe.Viewable(XId(icon)); },
                          kPatience));
    MinimiseToTray();

    // The pointer and button through the X server, as a user's hand moves them.
    const XRect place = probe.RootGeometry(XId(icon));
    QProcess xdotool;
    xdotool.setProcessChannelMode(QProcess::MergedChannels);
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(place.x + place.width / 2),
                   QString::number(place.y + place.height / 2), QStringLiteral("click"),
                   QStringLiteral("1")});
    ASSERT_TRUE(xdotool.waitForFinished(10000)) << "xdotool did not run";
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAll().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return MainInView(); }, kPatience));
    EXPECT_FALSE(main().IsMinimisedState());
}

}  // namespace
