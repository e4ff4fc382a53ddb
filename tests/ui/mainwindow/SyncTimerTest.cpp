// TimerAutoSync sleeps while nothing is due: it is armed for the tick at which the first tab
// becomes due (at most two minutes ahead), not woken every two seconds, and not armed at all
// while nobody is signed in.
#include <gtest/gtest.h>

#include <QTimer>

#include "ServerFixture.h"

using namespace mainwindow_test;
using plenko::BrowseType;

namespace {

class SyncTimerTest : public ServerTest {
protected:
    QTimer* Timer() const { return Find<QTimer>("TimerAutoSync"); }
    // The four lists loaded 2 s apart, todos first, as the ticks after a sign-in load them.
    void LoadAllFourTwoSecondsApart() {
        ShowSignedIn();
        for (BrowseType tab : {plenko::btTask, plenko::btBug, plenko::btStory}) {
            Advance(2);
            main->TimerAutoSyncTimer();
            WaitForLoad();
            ASSERT_EQ(main->LastLoadTime(tab), now) << tab;
        }
    }
};

TEST_F(SyncTimerTest, NotArmedUntilTheFirstShowNorAfterSignOut) {
    EXPECT_FALSE(Timer()->isActive());
    ShowSignedIn();
    EXPECT_TRUE(Timer()->isActive());
    main->LabelPopupMenuBtnLogoutClick();
    ASSERT_TRUE(main->NotReady());
    EXPECT_FALSE(Timer()->isActive());
    main->TimerAutoSyncTimer();  // a tick that finds nobody signed in arms nothing
    EXPECT_FALSE(Timer()->isActive());
}

TEST_F(SyncTimerTest, WhileTabsAreDueItWakesOnTheNextTick) {
    ShowSignedIn();  // the todo list loaded; the other three are due
    EXPECT_LE(Timer()->remainingTime(), 2000);
}

TEST_F(SyncTimerTest, SleepsUntilTheFirstTabIsDue) {
    LoadAllFourTwoSecondsApart();
    // Todos loaded 6 s ago are due in 114 s, on the first tick from then on.
    EXPECT_GE(Timer()->remainingTime(), 113900);
    EXPECT_LE(Timer()->remainingTime(), 116001);

    Advance(100);  // a tick that finds nothing due sleeps again, for the 14 s left
    main->TimerAutoSyncTimer();
    EXPECT_FALSE(main->IsLoading());
    EXPECT_GE(Timer()->remainingTime(), 13900);
    EXPECT_LE(Timer()->remainingTime(), 16001);
}

TEST_F(SyncTimerTest, ClockSetBackWaitsNoLongerThanTwoMinutes) {
    LoadAllFourTwoSecondsApart();
    Advance(-3600);
    main->TimerAutoSyncTimer();
    EXPECT_FALSE(main->IsLoading());
    EXPECT_LE(Timer()->remainingTime(), 120000);
    EXPECT_GE(Timer()->remainingTime(), 117900);
}

TEST_F(SyncTimerTest, FailedLoadIsAskedForAgainOnTheNextTick) {
    LoadAllFourTwoSecondsApart();
    standin->Set("fault", "list-not-json");
    Advance(120);  // todos are due
    main->TimerAutoSyncTimer();
    ASSERT_TRUE(main->IsLoading());
    WaitForLoad();
    ASSERT_TRUE(MessageShown());
    EXPECT_LE(Timer()->remainingTime(), 2000);
}

// The loads themselves stay as the ticks had them: a stopped timer is not started again by the
// end of a load (tests and the benchmarks stop it to count requests exactly).
TEST_F(SyncTimerTest, StoppedTimerStaysStoppedAfterALoad) {
    ShowSignedIn();
    Timer()->stop();
    main->TimerAutoSyncTimer();
    WaitForLoad();
    EXPECT_FALSE(Timer()->isActive());
}

}  // namespace
