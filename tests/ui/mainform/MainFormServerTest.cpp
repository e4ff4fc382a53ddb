// Loads through the worker against the stand-in server: first show, sync ticks, refusals,
// the tab-change rule, sign-out and exit while a load runs.
#include <gmock/gmock.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTest>

#include "ui/look/Look.h"
#include "ui/mainform/ServerFixture.h"
#include "ui/widgets/NotifyingTimer.h"

using namespace mainformtest;
using plenko::BrowseType;
using StringsUnit::TextId;

namespace {

TEST_F(ServerTest, FirstShowLoadsCurrentTabThenOthersOnePerTick) {
    main->show();
    EXPECT_TRUE(main->IsLoading());
    EXPECT_TRUE(main->findChild<QSystemTrayIcon*>("TrayIconMain")->isVisible());
    main->TimerAutoSyncTimer();  // a tick while loading starts nothing and says nothing
    EXPECT_EQ(worker::TBackgroundWorker::LiveWorkers(), 1);
    WaitForLoad();
    EXPECT_GT(main->Grid(plenko::btTodo)->model()->rowCount(), 0);
    EXPECT_EQ(main->LastLoadTime(plenko::btTodo), now);
    EXPECT_FALSE(MessageShown());

    for (BrowseType tab : {plenko::btTask, plenko::btBug, plenko::btStory}) {
        Advance(2);
        main->TimerAutoSyncTimer();
        WaitForLoad();
        EXPECT_EQ(main->LastLoadTime(tab), now) << tab;
        EXPECT_GT(main->Grid(tab)->model()->rowCount(), 0) << tab;
    }
    const double allLoaded = now;
    Advance(2);
    main->TimerAutoSyncTimer();
    EXPECT_FALSE(main->IsLoading());  // nothing due

    Advance(120);  // the first tab loaded 126 s ago, the last 120 s ago: only todos are due
    main->TimerAutoSyncTimer();
    WaitForLoad();
    EXPECT_EQ(main->LastLoadTime(plenko::btTodo), now);
    EXPECT_EQ(main->LastLoadTime(plenko::btStory), allLoaded);
}

TEST_F(ServerTest, UserActionWhileLoadingIsRefusedAsBusy) {
    main->show();
    ASSERT_TRUE(main->IsLoading());
    QTest::mouseClick(Label("LabelTab1"), Qt::LeftButton);
    EXPECT_TRUE(MessageShown());
    EXPECT_EQ(Message(), StringsUnit::Text(TextId::rsisbusy));
    EXPECT_EQ(main->findChild<QWidget*>("PanelMessage")->height(), 70);
    WaitForLoad();
    EXPECT_GT(main->Grid(plenko::btTodo)->model()->rowCount(), 0);  // the running load went on
}

TEST_F(ServerTest, TabChangeReloadsOnlyListsOlderThanNineMinutes) {
    main->show();
    WaitForLoad();
    main->TimerAutoSyncTimer();  // tasks
    WaitForLoad();
    Advance(540);
    QTest::mouseClick(Label("LabelTab2"), Qt::LeftButton);  // exactly 540 s: keeps its rows
    EXPECT_EQ(main->CurrentTab(), plenko::btTask);
    EXPECT_FALSE(main->IsLoading());
    QTest::mouseClick(Label("LabelTab3"), Qt::LeftButton);  // never loaded
    EXPECT_TRUE(main->IsLoading());
    WaitForLoad();
    Advance(1);
    QTest::mouseClick(Label("LabelTab1"), Qt::LeftButton);  // 541 s
    EXPECT_TRUE(main->IsLoading());
    WaitForLoad();
    EXPECT_EQ(main->LastLoadTime(plenko::btTodo), now);
}

TEST_F(ServerTest, FilterAndPagerClicksLoadThatPage) {
    standin->Set("items", "45");
    main->show();
    WaitForLoad();
    QTest::mouseClick(Label("LabelMenu3"), Qt::LeftButton);  // this week
    EXPECT_EQ(main->TabSubType(plenko::btTodo), plenko::thisweek);
    WaitForLoad();
    ClickableLabel* next = Label("LabelPagerTodoNext");
    ASSERT_TRUE(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    WaitForLoad();
    EXPECT_TRUE(Label("LabelPagerTodoPrev")->isEnabled());
    EXPECT_THAT(Find<QLabel>("LabelPagerTodoInfo")->text().toStdString(),
                testing::StartsWith("第 21 - "));
    main->MenuItemReloadTabClick();  // back to the first page
    WaitForLoad();
    EXPECT_FALSE(Label("LabelPagerTodoPrev")->isEnabled());
}

TEST_F(ServerTest, NewItemsOnServerPopUpWhileMinimisedToTray) {
    PopUpTwoNewBugs();
    EXPECT_EQ(pop->windowTitle().toStdString(), "新的条目: bugs [2]");
}

TEST_F(ServerTest, SignOutWhileLoadingStopsItAndSignInResetsFilters) {
    main->show();
    WaitForLoad();
    QTest::mouseClick(Label("LabelTab2"), Qt::LeftButton);
    QTest::mouseClick(Label("LabelMenu6"), Qt::LeftButton);  // opened by me; loading now
    ASSERT_TRUE(main->IsLoading());
    main->LabelPopupMenuBtnLogoutClick();
    EXPECT_FALSE(main->IsLoading());
    EXPECT_LE(worker::TBackgroundWorker::LiveWorkers(), 1);  // the sign-out's request alone
    EXPECT_TRUE(main->NotReady());
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(login->isVisible());
    EXPECT_FALSE(main->findChild<QSystemTrayIcon*>("TrayIconMain")->isVisible());
    QApplication::processEvents();

    main->TimerAutoSyncTimer();  // refused without a word while signed out
    EXPECT_FALSE(main->IsLoading());
    EXPECT_FALSE(MessageShown());

    SignIn();
    main->show();
    EXPECT_EQ(main->CurrentTab(), plenko::btTask);  // the tab survives, its filter does not
    EXPECT_EQ(main->TabSubType(plenko::btTask), plenko::assignedTo);
    EXPECT_EQ(look::TextColour(Label("LabelMenu5")), look::kHeaderBlue);
    EXPECT_EQ(look::TextColour(Label("LabelMenu6")), look::kLinkGrey);
    EXPECT_FALSE(main->KnownIds(plenko::btTodo).Seeded());
    WaitForLoad();
}

TEST_F(ServerTest, ExitWhileSlowLoadRunsEndsAtOnce) {
    standin->Set("slowSeconds", "20");
    standin->Set("fault", "all-slow");
    standin->ClearLog();
    main->show();
    ASSERT_TRUE(main->IsLoading());
    // The exit must cut a request the server holds, not one still on its way.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !standin->RequestLog().empty(); }, 5000));
    QElapsedTimer clock;
    clock.start();
    main->OnExit();
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(worker::TBackgroundWorker::LiveWorkers(), 0);
    EXPECT_FALSE(main->IsLoading());
    EXPECT_FALSE(login->isVisible());
    standin->Set("fault", "");
}

TEST_F(ServerTest, LanguageSwitchChecksItemStoresCodeAndReloads) {
    main->show();
    WaitForLoad();
    auto* english = main->findChild<QAction*>("MenuItem7");
    ASSERT_NE(english, nullptr);
    english->trigger();
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(main->findChild<QAction*>("MenuItem5")->isChecked());
    EXPECT_EQ(plenko::User.Lang, "en");
    EXPECT_EQ(main->windowTitle().toStdString(),
              StringsUnit::Text(TextId::rsappname) + " " + plenko::FormatVersion("%d.%d"));
    EXPECT_EQ(
        main->findChild<QSystemTrayIcon*>("TrayIconMain")->toolTip().toStdString(),
        StringsUnit::Text(TextId::rsappname) + "\n127.0.0.1:" + std::to_string(standin->Port()));
    EXPECT_TRUE(main->IsLoading());
    EXPECT_EQ(main->LastLoadTime(plenko::btStory), 0);  // every tab due again
    WaitForLoad();
}

// Picks an item of the tray menu the way a user does: the menu open, a click on the item.
void ChooseFromTrayMenu(TMainForm& main, const char* item) {
    QMenu* menu = main.findChild<QSystemTrayIcon*>("TrayIconMain")->contextMenu();
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(600, 300));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    auto* action = main.findChild<QAction*>(item);
    ASSERT_NE(action, nullptr) << item;
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                      menu->actionGeometry(action).center());
    QApplication::processEvents();
}

class PopupAfterSignOutTest : public ServerTest {};

TEST_F(PopupAfterSignOutTest, SignOutAndExitHidePopupAndStopItsTimer) {
    struct Case {
        const char* item;
        bool loginShown;
    };
    for (const Case& c : {Case{"MenuItemLogout", true}, Case{"MenuItemExit", false}}) {
        SCOPED_TRACE(c.item);
        SignIn();
        PopUpTwoNewBugs();
        ChooseFromTrayMenu(*main, c.item);
        EXPECT_EQ(login->isVisible(), c.loginShown);
        EXPECT_FALSE(pop->isVisible());
        EXPECT_FALSE(pop->Timer1()->Enabled());
        EXPECT_EQ(pop->y(), 800);  // below the screen, ready to slide up next time
    }
}

TEST_F(PopupAfterSignOutTest, PopupClicksDoNothingWhileSignedOut) {
    PopUpTwoNewBugs();
    ChooseFromTrayMenu(*main, "MenuItemLogout");
    ASSERT_TRUE(login->isVisible());
    // The sign-out's own request, sent from a worker, is over before the log starts afresh.
    ASSERT_TRUE(QTest::qWaitFor([] { return worker::TBackgroundWorker::LiveWorkers() == 0; }));
    // Whatever brought it back, a popup still on screen belongs to no one now.
    pop->show();
    ASSERT_TRUE(pop->isVisible());
    standin->ClearLog();

    auto* grid = pop->findChild<QTableWidget*>("StringGridDataList");
    ASSERT_EQ(grid->rowCount(), 2);
    ClickAt(grid->viewport(), grid->visualItemRect(grid->item(0, 1)).center());
    EXPECT_TRUE(opened.empty());

    Click(pop->findChild<QLabel*>("Label1"));
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(main->NotReady());
    for (int tick = 0; tick < 3; ++tick) {
        Advance(2);
        main->TimerAutoSyncTimer();
        QApplication::processEvents();
    }
    EXPECT_FALSE(main->IsLoading());
    EXPECT_THAT(standin->RequestLog(), testing::IsEmpty());
}

}  // namespace
