// The tray says when the program fails the user: a greyed, marked icon and, in the hint after
// the program's name and the server's host, what fails and when a list last loaded; back to
// normal with the next load that works.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTimer>
#include <string>
#include <vector>

#include "ui/mainform/ServerFixture.h"

using namespace mainformtest;
using StringsUnit::TextId;

namespace {

class TrayStateTest : public ServerTest {
protected:
    TrayStateTest() : ServerTest({.restartable = true}) {}  // it goes down and comes back below

    void SetUp() override {
        ServerTest::SetUp();
        port = standin->Port();
        ShowSignedIn();  // todos loaded at 12:00 by the wall clock
        Find<QTimer>("TimerAutoSync")->stop();
    }
    QSystemTrayIcon* Tray() const { return Find<QSystemTrayIcon>("TrayIconMain"); }
    // The hint's name stays the window's own until the first language switch.
    std::string NameAndHost() const { return "Plenko桌面提醒\n127.0.0.1:" + std::to_string(port); }
    std::string Hint() const { return Tray()->toolTip().toStdString(); }
    // The tile's colour at the icon's left edge: blue when all is well, grey when failing.
    int TileSaturation() const {
        const QImage image = Tray()->icon().pixmap(QSize(32, 32)).toImage();
        return image.pixelColor(4, 16).hsvSaturation();
    }
    void Tick(double seconds) {
        Advance(seconds);
        main->TimerAutoSyncTimer();
        WaitForLoad();
    }

    int port = 0;
};

TEST_F(TrayStateTest, UnreachableServerGreysTheIconUntilTheNextSuccess) {
    EXPECT_EQ(Hint(), NameAndHost());
    EXPECT_FALSE(main->Announcements().ShowsFailure());
    EXPECT_GT(TileSaturation(), 120);

    standin->Stop();  // the server goes down
    StepWallClock(1800);
    Tick(121);  // the todos are due and cannot be loaded
    ASSERT_TRUE(MessageShown());
    EXPECT_EQ(Hint(), NameAndHost() + "\n" + StringsUnit::Text(TextId::rstraycannotconnect) + "\n" +
                          StringsUnit::Format(TextId::rstraylastrefresh, "12:00"));
    EXPECT_TRUE(main->Announcements().ShowsFailure());
    EXPECT_LT(TileSaturation(), 60);

    // It comes back on the same port, a restart that forgot every session.
    standin->Restart();
    Tick(3);
    EXPECT_FALSE(MessageShown()) << Message();
    EXPECT_EQ(Hint(), NameAndHost());
    EXPECT_FALSE(main->Announcements().ShowsFailure());
    EXPECT_GT(TileSaturation(), 120);
}

TEST_F(TrayStateTest, ListThatCannotBeReadIsNamedInTheLanguageInUse) {
    standin->Set("deniedList", "bug");
    for (int tick = 0; tick < 3; ++tick) Tick(2);  // tasks, then bugs
    const QString bugs = Find<QLabel>("LabelTab3")->text();
    EXPECT_TRUE(main->Announcements().ShowsFailure());
    EXPECT_EQ(Hint(),
              NameAndHost() + "\n" +
                  StringsUnit::Format(TextId::rstraylistfailed, bugs.toStdString().c_str()) + "\n" +
                  StringsUnit::Format(TextId::rstraylastrefresh, "12:00"));

    UseSourceCatalogues();
    main->ApplyLanguage("en");
    WaitForLoad();
    const QString english = Tray()->toolTip();
    EXPECT_TRUE(english.contains("\nCannot read the lists: " + Find<QLabel>("LabelTab3")->text()))
        << english.toStdString();
    EXPECT_TRUE(english.endsWith("\nLast refresh: 12:00")) << english.toStdString();
}

// The hint names the server by its host (and port), never by a user or password the address
// carries; a refresh on an earlier day shows its date.
TEST_F(MainWindowTest, TrayHintNamesTheServersHostOnly) {
    struct Case {
        const char* address;
        const char* host;
    };
    const std::vector<Case> cases = {
        {"http://mei:secret@plenko.example.com:8080/plenko", "plenko.example.com:8080"},
        {"https://plenko.example.com", "plenko.example.com"},
        {"http://[::1]:81", "[::1]:81"},
    };
    auto* tray = Find<QSystemTrayIcon>("TrayIconMain");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        plenko::User.Url = c.address;
        main->show();  // a first show after a sign-in names the server
        EXPECT_EQ(tray->toolTip().section('\n', 1).toStdString(), c.host);
        main->LabelPopupMenuBtnLogoutClick();
    }
    EXPECT_EQ(mainform::RefreshTimeText(46000.75, 46000.9), "18:00");
    EXPECT_EQ(mainform::RefreshTimeText(46000.75, 46001.1), "2025-12-09 18:00");
}

}  // namespace
