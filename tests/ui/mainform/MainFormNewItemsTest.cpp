// New-item detection, the popup trigger, the loading bar and the window's minimised states.
#include <gmock/gmock.h>

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>

#include "ui/CloseConfirmFormUnit.h"
#include "ui/mainform/MainWindowFixture.h"
#include "ui/widgets/NotifyingTimer.h"

using namespace mainformtest;
using plenko::Json;

namespace {

std::vector<std::string> NewIds(const plenko::TDataResult& result) {
    std::vector<std::string> ids;
    for (const plenko::TListRow& item : result.Data->Rows) {
        if (item.New) ids.push_back(item.Id);
    }
    return ids;
}

class NewItemsTest : public MainWindowTest {
protected:
    // Minimised to the tray, the way a title-bar minimise does it.
    void MinimiseToTray() {
        main->setWindowState(Qt::WindowMinimized);
        ASSERT_TRUE(main->IsMinimisedState());
    }
    std::unique_ptr<plenko::TDataResult> Show(plenko::BrowseType tab, const std::vector<int>& ids,
                                              bool firstPage = true) {
        auto result = MakeResult(tab, Items(ids), Page(firstPage ? 1 : 2, 2, 20, 40), firstPage);
        main->ShowTabData(result.get(), tab);
        return result;
    }
};

TEST_F(NewItemsTest, FirstListSeedsAndLaterUnseenItemsAreMarked) {
    MinimiseToTray();
    auto seed = Show(plenko::btBug, {1, 2, 3});
    EXPECT_TRUE(NewIds(*seed).empty());
    EXPECT_FALSE(pop->isVisible());
    EXPECT_TRUE(main->KnownIds(plenko::btBug).Seeded());

    auto next = Show(plenko::btBug, {5, 4, 1, 2, 3});
    EXPECT_THAT(NewIds(*next), testing::ElementsAre("5", "4"));
    EXPECT_TRUE(pop->isVisible());
    EXPECT_EQ(pop->windowTitle().toStdString(), "新的条目: bugs [2]");
    EXPECT_EQ(pop->ShownKind(), plenko::btBug);

    pop->HideWindow();
    auto again = Show(plenko::btBug, {5, 4, 1, 2, 3});
    EXPECT_TRUE(NewIds(*again).empty());
    EXPECT_FALSE(pop->isVisible());

    // The list only grows: an item that left and comes back is not new.
    Show(plenko::btBug, {4});
    auto back = Show(plenko::btBug, {5, 4, 1});
    EXPECT_TRUE(NewIds(*back).empty());
}

TEST_F(NewItemsTest, LaterPagesNeitherRecordNorMark) {
    Show(plenko::btTask, {1});
    MinimiseToTray();
    auto page2 = Show(plenko::btTask, {7, 8}, false);
    EXPECT_TRUE(NewIds(*page2).empty());
    EXPECT_FALSE(main->KnownIds(plenko::btTask).Contains("7"));
    auto first = Show(plenko::btTask, {7, 1});
    EXPECT_THAT(NewIds(*first), testing::ElementsAre("7"));
}

TEST_F(NewItemsTest, TabsKeepSeparateListsAndSeedSeparately) {
    Show(plenko::btTodo, {1, 2});
    MinimiseToTray();
    auto tasks = Show(plenko::btTask, {1, 2});  // same numbers, other tab: its own seeding
    EXPECT_TRUE(NewIds(*tasks).empty());
    EXPECT_FALSE(pop->isVisible());
}

TEST_F(NewItemsTest, NewItemsWhileNotMinimisedAreSeenButNotAnnounced) {
    Show(plenko::btStory, {1});
    auto shown = Show(plenko::btStory, {2, 1});
    EXPECT_THAT(NewIds(*shown), testing::ElementsAre("2"));
    EXPECT_FALSE(pop->isVisible());
    MinimiseToTray();
    auto later = Show(plenko::btStory, {2, 1});
    EXPECT_TRUE(NewIds(*later).empty());
    EXPECT_FALSE(pop->isVisible());
}

TEST_F(NewItemsTest, SignInAgainSeedsAnew) {
    Show(plenko::btTodo, {1});
    main->InitTabMenu();
    MinimiseToTray();
    auto reseeded = Show(plenko::btTodo, {1, 2});
    EXPECT_TRUE(NewIds(*reseeded).empty());
}

// One round of the synchronisation finds new items in several lists while the first popup is
// up: each list follows in its own popup once the one before has gone, and what waits for a
// list already waiting joins it.
TEST_F(NewItemsTest, PopupsForOtherListsFollowInTurn) {
    for (plenko::BrowseType tab : {plenko::btTodo, plenko::btTask, plenko::btBug}) Show(tab, {1});
    MinimiseToTray();
    Show(plenko::btTodo, {2, 1});
    Show(plenko::btTask, {3, 1});
    Show(plenko::btBug, {4, 1});
    Show(plenko::btTask, {5, 3, 1});
    Show(plenko::btTodo, {6, 2, 1});  // the todos on screen keep their rows; these come later
    EXPECT_EQ(pop->windowTitle().toStdString(), "新的条目: todos [1]");
    EXPECT_THAT(pop->WaitingKinds(),
                testing::ElementsAre(plenko::btTask, plenko::btBug, plenko::btTodo));

    struct Turn {
        std::string title;
        std::vector<std::string> ids;
    };
    const std::vector<Turn> turns = {
        {"新的条目: todos [1]", {"#2"}},
        {"新的条目: tasks [2]", {"#5", "#3"}},
        {"新的条目: bugs [1]", {"#4"}},
        {"新的条目: todos [1]", {"#6"}},
    };
    QTableWidget* grid = pop->findChild<QTableWidget*>("StringGridDataList");
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.title);
        ASSERT_TRUE(pop->isVisible());
        EXPECT_EQ(pop->windowTitle().toStdString(), turn.title);
        std::vector<std::string> ids;
        for (int row = 0; row < grid->rowCount(); ++row) ids.push_back(Cell(grid, row, 0));
        EXPECT_EQ(ids, turn.ids);
        // Each one rises and stays its full time from full opacity.
        EXPECT_EQ(pop->Opacity(), 255);
        EXPECT_EQ(pop->y(), 800);
        for (int tick = 0; tick < 12 + 1; ++tick) {
            Advance(0.08);
            pop->Timer1Timer();
        }
        EXPECT_EQ(pop->y(), 760 - 224);
        Advance(6.01);
        for (int tick = 0; tick < 11 && pop->isVisible(); ++tick) {
            Advance(0.08);
            pop->Timer1Timer();
        }
        EXPECT_FALSE(pop->isVisible());
        QApplication::processEvents();
    }
    EXPECT_FALSE(pop->isVisible());
    EXPECT_TRUE(pop->WaitingKinds().empty());
}

TEST_F(NewItemsTest, ClosingAPopupBringsTheNextAndTheWindowInViewDropsThem) {
    for (plenko::BrowseType tab : {plenko::btTodo, plenko::btTask, plenko::btBug, plenko::btStory})
        Show(tab, {1});
    MinimiseToTray();
    Show(plenko::btTodo, {2, 1});
    Show(plenko::btTask, {3, 1});
    Show(plenko::btBug, {4, 1});
    Show(plenko::btStory, {5, 1});
    EXPECT_EQ(pop->WaitingKinds().size(), 3u);

    Click(pop->findChild<QToolButton*>("SpeedButton1"));
    QApplication::processEvents();
    ASSERT_TRUE(pop->isVisible());
    EXPECT_EQ(pop->windowTitle().toStdString(), "新的条目: tasks [1]");
    EXPECT_EQ(pop->Opacity(), 255);

    // The user brings the main window back: what is still waiting is no longer news.
    main->MenuItemOpenClick();
    ASSERT_FALSE(main->IsMinimisedState());
    EXPECT_TRUE(pop->WaitingKinds().empty());
    pop->HideWindow();
    QApplication::processEvents();
    EXPECT_FALSE(pop->isVisible());
}

// A server whose ids change on every load must not grow the seen list without end: each tab
// keeps the most recently seen numbers, and never one that is on the list it shows.
TEST_F(NewItemsTest, SeenListKeepsTheMostRecentNumbersUpToItsCapacity) {
    constexpr int kCapacity = static_cast<int>(mainform::TKnownIds::kCapacity);
    std::vector<int> ids;
    for (int id = 1; id <= kCapacity; ++id) ids.push_back(id);
    Show(plenko::btBug, ids);
    MinimiseToTray();

    auto churned = Show(plenko::btBug, {1, 90001, 90002, 90003});
    EXPECT_THAT(NewIds(*churned), testing::ElementsAre("90001", "90002", "90003"));
    const mainform::TKnownIds& known = main->KnownIds(plenko::btBug);
    EXPECT_EQ(known.Size(), mainform::TKnownIds::kCapacity);
    EXPECT_TRUE(known.Contains("1")) << "seen again, so it is recent";
    for (const char* gone : {"2", "3", "4"}) EXPECT_FALSE(known.Contains(gone)) << gone;
    EXPECT_TRUE(known.Contains("5"));

    // A number forgotten that comes back is announced again.
    auto back = Show(plenko::btBug, {2, 1, 90001});
    EXPECT_THAT(NewIds(*back), testing::ElementsAre("2"));

    // A list longer than the capacity keeps every number it holds.
    ids.push_back(kCapacity + 1);
    ids.push_back(kCapacity + 2);
    Show(plenko::btBug, ids);
    auto same = Show(plenko::btBug, ids);
    EXPECT_TRUE(NewIds(*same).empty());
    EXPECT_EQ(known.Size(), mainform::TKnownIds::kCapacity + 2);
    EXPECT_EQ(main->KnownIds(plenko::btTask).Size(), 0u);
}

// An id that cannot be an item's shows cut and is neither remembered, announced nor opened.
TEST_F(NewItemsTest, MalformedIdsAreShownButNeverRememberedOrOpened) {
    const std::string longId(70, '7');
    const std::string cut = "#" + std::string(64, '7') + "\xE2\x80\xA6";
    Json items = Json::array({{{"id", "1"}, {"name", "ok"}}});
    Show(plenko::btTask, {1});
    MinimiseToTray();
    items.push_back({{"id", longId}, {"name", "long"}});
    items.push_back({{"id", "2 OR 1"}, {"name", "spaced"}});
    auto result = MakeResult(plenko::btTask, items);
    main->ShowTabData(result.get(), plenko::btTask);
    EXPECT_TRUE(NewIds(*result).empty());
    EXPECT_FALSE(pop->isVisible());
    EXPECT_EQ(main->KnownIds(plenko::btTask).Size(), 1u);

    main->setWindowState(Qt::WindowNoState);
    main->show();
    QTest::mouseClick(Label("LabelTab2"), Qt::LeftButton);
    QTableView* grid = main->Grid(plenko::btTask);
    EXPECT_EQ(Cell(grid, 1, 0), cut);
    EXPECT_EQ(Cell(grid, 2, 0), "#2 OR 1");
    for (const int row : {1, 2}) {
        const QPoint at(60, row * 38 + 10);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, grid->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(grid->viewport(), &event);
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, at);
        Find<QMenu>("PopupMenuStringGrid")->hide();
        main->MenuItemViewObjectClick();
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(MainWindowTest, LoadingBarGrowsWithAverageAndEases) {
    main->show();  // the first show starts a load; its completion is not delivered here
    ASSERT_TRUE(main->IsLoading());
    auto* bar = Find<QLabel>("LabelLoadingProgressbar");
    auto* timer = main->findChild<NotifyingTimer*>("TimerLoadingAnimate");
    ASSERT_TRUE(timer->Enabled());
    EXPECT_EQ(main->LoadStartTime(), now);
    EXPECT_EQ(bar->width(), 0);
    EXPECT_EQ(main->AverageLoadTime(), 2 * platform::kSecond);

    Advance(1);
    main->TimerLoadingAnimateTimer();
    EXPECT_EQ(bar->width(), 175);
    Advance(2);
    main->TimerLoadingAnimateTimer();
    EXPECT_EQ(bar->width(), 250);

    // The load ends at 4 s: a ninth of the rest per tick, then full width, then the stop.
    Advance(1);
    worker::TRunWorkerCompletedEventArgs record;
    main->LoadTabDataCompleted(record);
    main->TimerLoadingAnimateTimer();
    EXPECT_EQ(bar->width(), 250 + 100 / 9);
    Advance(0.43);
    main->TimerLoadingAnimateTimer();
    EXPECT_EQ(bar->width(), 350);
    EXPECT_TRUE(timer->Enabled());
    Advance(0.08);
    main->TimerLoadingAnimateTimer();
    EXPECT_FALSE(timer->Enabled());
    EXPECT_FALSE(bar->isVisibleTo(main.get()));
    EXPECT_NEAR(main->AverageLoadTime() / platform::kSecond, 0.2 * 4 + 0.8 * 2, 1e-6);
}

TEST_F(MainWindowTest, LoadSoonAfterAnotherKeepsTheBarsStart) {
    main->show();
    const double firstStart = main->LoadStartTime();
    Advance(1);
    main->LoadTabDataCompleted(worker::TRunWorkerCompletedEventArgs{});
    main->TimerLoadingAnimateTimer();
    Advance(0.2);  // the bar is still finishing
    main->LoadTabData(plenko::btTask, "", false);
    ASSERT_TRUE(main->IsLoading());
    EXPECT_EQ(main->LoadStartTime(), firstStart);
    Advance(1.8);
    main->LoadTabDataCompleted(worker::TRunWorkerCompletedEventArgs{});
    Advance(0.6);
    main->TimerLoadingAnimateTimer();  // stops: the average takes the time from the first start
    EXPECT_NEAR(main->AverageLoadTime() / platform::kSecond, 0.2 * 3 + 0.8 * 2, 1e-6);
}

TEST_F(MainWindowTest, LoadingBarRestsWhileHiddenButAverageIsKept) {
    main->show();
    ASSERT_TRUE(main->IsLoading());
    auto* timer = main->findChild<NotifyingTimer*>("TimerLoadingAnimate");
    TMainForm::SetSystemTrayAvailableForTesting(true);
    main->setWindowState(Qt::WindowMinimized);
    QApplication::sendPostedEvents(main.get());
    EXPECT_FALSE(timer->Enabled());
    Advance(3);
    worker::TRunWorkerCompletedEventArgs record;
    main->LoadTabDataCompleted(record);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_NEAR(main->AverageLoadTime() / platform::kSecond, 0.2 * 3 + 0.8 * 2, 1e-6);
}

TEST_F(MainWindowTest, CloseChoicesMinimiseExitOrAsk) {
    TCloseConfirmForm dialog(main.get());
    main->SetCloseConfirmForm(&dialog);
    main->move(200, 50);
    main->show();
    login->show();
    const QPoint mainPos = main->pos();
    QPoint dialogPos;
    int asked = 0;
    SetModalAnswerForTesting([&](QDialog* shown) {
        ++asked;
        dialogPos = shown->pos();
        return TCloseConfirmForm::kMinimise;
    });

    plenko::User.CloseOption = -1;
    main->close();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialogPos, QPoint(mainPos.x() + (350 - dialog.width()) / 2, mainPos.y()));
    EXPECT_TRUE(main->MinimisedToTray());
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(main->findChild<QSystemTrayIcon*>("TrayIconMain")->isVisible());

    main->MenuItemOpenClick();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(main->IsMinimisedState());

    plenko::User.CloseOption = 2;
    main->close();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(main->MinimisedToTray());
    main->TrayIconMainDblClick();
    EXPECT_TRUE(main->isVisible());

    plenko::User.CloseOption = 1;
    main->close();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(login->isVisible());  // exit closes the login window, which ends the program
    EXPECT_FALSE(main->findChild<QSystemTrayIcon*>("TrayIconMain")->isVisible());
}

TEST_F(MainWindowTest, WithoutTrayMinimiseKeepsWindowReachable) {
    TMainForm::SetSystemTrayAvailableForTesting(false);
    plenko::User.CloseOption = 2;
    main->show();
    main->close();
    QApplication::sendPostedEvents(main.get());
    EXPECT_FALSE(main->MinimisedToTray());
    EXPECT_FALSE(main->isHidden());
    EXPECT_TRUE(main->isMinimized());
    EXPECT_TRUE(main->IsMinimisedState());  // still counts for the popup
}

TEST_F(MainWindowTest, TitleBarMinimiseHidesToTrayAndOpenRestores) {
    main->show();
    main->setWindowState(Qt::WindowMinimized);
    QApplication::sendPostedEvents(main.get());
    QApplication::processEvents();
    EXPECT_TRUE(main->MinimisedToTray());
    EXPECT_TRUE(main->isHidden());
    main->MenuItemOpenClick();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(main->isMinimized());
    EXPECT_FALSE(main->IsMinimisedState());
}

// Qt closes every window when the application quits; a hidden main window must not ask.
TEST_F(MainWindowTest, HiddenWindowClosesWithoutAsking) {
    TCloseConfirmForm dialog(main.get());
    main->SetCloseConfirmForm(&dialog);
    int asked = 0;
    SetModalAnswerForTesting([&](QDialog*) { return ++asked, TCloseConfirmForm::kMinimise; });
    plenko::User.CloseOption = -1;
    EXPECT_TRUE(main->close());
    EXPECT_EQ(asked, 0);
}

}  // namespace
