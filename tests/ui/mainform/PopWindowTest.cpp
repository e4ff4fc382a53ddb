// The new-items popup: rows and title, slide, wait, fade, clicks.
#include <gmock/gmock.h>

#include <QTest>
#include <QToolButton>

#include "ui/mainform/MainWindowFixture.h"
#include "ui/widgets/NotifyingTimer.h"

using namespace mainformtest;
using plenko::Json;
using testing::HasSubstr;

namespace {

// Gives items with consecutive ids in order, so a test can tell from an id which row it came from:
// NewItems(3, 900) makes 900, 901 and 902. "new" is a real boolean here, which the listing test
// contrasts with the string "true".
Json NewItems(int count, int firstId) {
    Json items = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(firstId + i);
        items.push_back({{"id", id}, {"name", "item " + id}, {"new", true}});
    }
    return items;
}

class PopWindowTest : public MainWindowTest {
protected:
    QTableWidget* Grid() const { return pop->findChild<QTableWidget*>("StringGridDataList"); }
    // The popup only borrows the result: the local owner frees it on return, so whatever the popup
    // needs later, for a click or the title, it must have taken during show().
    void ShowWith(plenko::BrowseType tab, Json items) {
        auto result = MakeResult(tab, std::move(items));
        pop->NewItemsResult = result.get();
        pop->show();
        pop->NewItemsResult = nullptr;  // the main window frees it right after the show
    }
    // The popup acts only for a signed-in user: the main window's first show after a sign-in.
    void SignedIn() {
        main->show();
        ASSERT_FALSE(main->NotReady());
    }
    // Calls the timer's handler by hand after moving the test's clock by 0.08 s, so each tick is
    // exactly one step and a test can count them.
    void Tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            Advance(0.08);
            pop->Timer1Timer();
        }
    }
};

TEST_F(PopWindowTest, ListsOnlyNewItemsAtMostSixWithTitleCount) {
    struct Case {
        Json items;
        int rows;
        std::string title;
    };
    // Two of these four are listed: the first, whose name "-" gives way to its title, and the
    // last, whose missing id leaves a bare "#". The second has no "new" at all, and the third has
    // it as a string.
    Json mixed = Json::array({{{"id", "1"}, {"name", "-"}, {"title", "by title"}, {"new", true}},
                              {{"id", "2"}, {"name", "old"}},
                              {{"id", "3"}, {"name", "not bool"}, {"new", "true"}},
                              {{"name", "no id"}, {"new", true}}});
    // The title counts the rows listed, not the new items received: seven new ones still give [6].
    const std::vector<Case> cases = {
        {NewItems(7, 100), 6, "新的条目: tasks [6]"},
        {Json::array({{{"id", "1"}}, {{"id", "2"}, {"new", false}}}), 0, "新的条目: tasks [0]"},
        {mixed, 2, "新的条目: tasks [2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ShowWith(plenko::btTask, c.items);
        EXPECT_EQ(Grid()->rowCount(), c.rows);
        EXPECT_EQ(pop->windowTitle().toStdString(), c.title);
        EXPECT_EQ(pop->findChild<QLabel*>("Label1")->text().toStdString(), c.title);
        // A show while the popup is up changes nothing, so it must be hidden before the next case.
        pop->HideWindow();
    }
    // Hiding leaves the rows in the grid, so these are still the ones of the last case, mixed.
    EXPECT_EQ(Cell(Grid(), 0, 0), "#1");
    EXPECT_EQ(Cell(Grid(), 0, 1), "by title");
    EXPECT_EQ(Cell(Grid(), 1, 0), "#");
    EXPECT_EQ(Cell(Grid(), 1, 1), "no id");
}

TEST_F(PopWindowTest, MissingOrFailedResultKeepsRows) {
    ShowWith(plenko::btBug, NewItems(2, 1));
    pop->HideWindow();
    pop->show();  // no result set
    EXPECT_EQ(Grid()->rowCount(), 2);
    pop->HideWindow();
    // Five items against the two already listed: had the failed result been used, the row count
    // would show it.
    auto failed = MakeResult(plenko::btBug, NewItems(5, 1));
    failed->Success = false;
    pop->NewItemsResult = failed.get();
    pop->show();
    pop->NewItemsResult = nullptr;
    EXPECT_EQ(Grid()->rowCount(), 2);
    EXPECT_EQ(pop->windowTitle().toStdString(), "新的条目: bugs [2]");
}

TEST_F(PopWindowTest, SlidesToWorkAreaWaitsSixSecondsThenFades) {
    ShowWith(plenko::btBug, NewItems(2, 1));
    EXPECT_EQ(pop->PopTop(), 800);
    EXPECT_EQ(pop->x(), 1280 - 270);
    EXPECT_EQ(pop->y(), 800);
    EXPECT_EQ(pop->Opacity(), 255);
    ASSERT_TRUE(pop->Timer1()->Enabled());

    // Work area ends at 760: (800 - 536) / 22 = 12 steps.
    Tick(11);
    // 800 - 242 = 558, one step of 22 short of the resting place at 536.
    EXPECT_EQ(pop->y(), 800 - 11 * 22);
    Tick();
    EXPECT_EQ(pop->y(), 760 - 224);
    // The twelfth step is the last that moves the popup, and the six seconds count from it. The
    // idle tick that follows must not restart them, as the times set below are measured from here.
    const double lastStep = now;
    EXPECT_EQ(pop->LastStepTime(), lastStep);
    Tick();
    EXPECT_EQ(pop->y(), 536);
    EXPECT_EQ(pop->Opacity(), 255);

    now = lastStep + 6 * platform::kSecond;  // exactly six seconds: not yet
    pop->Timer1Timer();
    EXPECT_EQ(pop->Opacity(), 255);
    // The tick that finds the wait over also takes the first fade step: 255 - 25 = 230.
    now = lastStep + 6.001 * platform::kSecond;
    pop->Timer1Timer();
    EXPECT_EQ(pop->Opacity(), 230);

    for (int expected : {205, 180, 155, 130, 105, 80, 55, 30, 5}) {
        Tick();
        EXPECT_EQ(pop->Opacity(), expected);
        EXPECT_TRUE(pop->isVisible());
    }
    // From 5 another step of 25 would go below zero, so the opacity stops at 0. The same tick
    // stops the timer, hides the popup and puts it back at its starting height.
    Tick();
    EXPECT_EQ(pop->Opacity(), 0);
    EXPECT_FALSE(pop->Timer1()->Enabled());
    EXPECT_FALSE(pop->isVisible());
    EXPECT_EQ(pop->y(), 800);
}

// Changes of the wall clock while the popup is up move neither its six seconds nor its fade.
TEST_F(PopWindowTest, WallClockStepsLeaveTheWaitAlone) {
    struct Step {
        const char* name;
        double wallStart;  // the wall clock when the popup shows, a local day count
        double seconds;
    };
    const std::vector<Step> steps = {
        {"set back one hour", 46100.5, -3600},
        // 03:00 summer time on the last Sunday of October becomes 02:00.
        {"summer time ends", 45956.0 + 3.0 / 24, -3600},
        {"set forward a day", 46100.5, 86400},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Taken from the present now, so each case begins at its own wallStart however far the
        // earlier ones moved the clock.
        wallShift = step.wallStart - now;
        ShowWith(plenko::btBug, NewItems(2, 1));
        // Twelve ticks slide the popup and the thirteenth already spends 0.08 s of the wait. The
        // advances below thus reach 5.98 s, just short of six, and then 6.18 s.
        Tick(13);
        ASSERT_EQ(pop->y(), 760 - 224);
        StepWallClock(step.seconds);
        Advance(5.9);
        pop->Timer1Timer();
        EXPECT_EQ(pop->Opacity(), 255) << "faded early";
        Advance(0.2);
        pop->Timer1Timer();
        EXPECT_EQ(pop->Opacity(), 230) << "not fading after six seconds";
        // Nine ticks bring 230 down to 5 and the tenth hides the popup, so the next case starts
        // from a hidden one.
        Tick(10);
        EXPECT_FALSE(pop->isVisible());
    }
}

TEST_F(PopWindowTest, ShowWhileShownChangesNothing) {
    ShowWith(plenko::btBug, NewItems(2, 1));
    // Stops in the middle of the slide, at 800 - 66 = 734, where a show that started over would
    // visibly move the popup. The second that passes next would likewise give away a renewed step
    // time.
    Tick(3);
    const QPoint where = pop->pos();
    const double lastStep = pop->LastStepTime();
    Advance(1);
    ShowWith(plenko::btTask, NewItems(5, 50));
    EXPECT_EQ(Grid()->rowCount(), 2);
    EXPECT_EQ(pop->windowTitle().toStdString(), "新的条目: bugs [2]");
    EXPECT_EQ(pop->ShownKind(), plenko::btBug);
    EXPECT_EQ(pop->pos(), where);
    EXPECT_EQ(pop->LastStepTime(), lastStep);
}

TEST_F(PopWindowTest, RowClickOpensItemOfShownKindAfterResultIsGone) {
    SignedIn();
    ShowWith(plenko::btBug, NewItems(3, 900));
    // Gives the main window task data after the popup listed bugs, so a click that followed the
    // latest data instead of the popup's own kind would open a task.
    main->ShowTabData(MakeResult(plenko::btTask, Items({1})).get(), plenko::btTask);
    QTableWidget* grid = Grid();
    const QRect second = grid->visualItemRect(grid->item(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_THAT(opened[0], HasSubstr("bug"));
    EXPECT_THAT(opened[0], HasSubstr("901"));
    EXPECT_TRUE(pop->isVisible());  // a row click leaves the popup where it is
}

TEST_F(PopWindowTest, TitleClickRestoresMainWindowAndCloseButtonHides) {
    SignedIn();
    main->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(main->IsMinimisedState());
    ShowWith(plenko::btTodo, NewItems(1, 1));
    QTest::mouseClick(pop->findChild<QLabel*>("Label1"), Qt::LeftButton);
    EXPECT_FALSE(pop->isVisible());
    EXPECT_EQ(pop->y(), 800);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(main->IsMinimisedState());

    ShowWith(plenko::btTodo, NewItems(1, 1));
    QTest::mouseClick(pop->findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
    EXPECT_FALSE(pop->isVisible());
}

TEST_F(PopWindowTest, WindowIsFramelessOnTopAndOutOfTaskBar) {
    const Qt::WindowFlags flags = pop->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // The window type is a value, not a single flag: Qt::SplashScreen contains all the bits of
    // Qt::Tool, so testFlag would accept it too. Comparing the masked type does not.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(pop->size(), QSize(270, 224));
}

}  // namespace
