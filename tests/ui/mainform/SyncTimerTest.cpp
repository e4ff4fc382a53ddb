// TimerAutoSync sleeps while nothing is due: it is armed for the tick at which the first tab
// becomes due (at most two minutes ahead), not woken every two seconds, and not armed at all
// while nobody is signed in.
#include <gtest/gtest.h>

#include <QTimer>
#include <string>

#include "ui/mainform/ServerFixture.h"

using namespace mainformtest;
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

// Changes of the wall clock: none of them moves an age or a wait, so each list is due again
// two minutes after its load by the time that really passed, and the loading bar's average
// takes the load's real duration.
struct ClockStep {
    const char* name;
    double wallStart;  // the wall clock at the first load, a local day count
    double stepSeconds;
};

class ClockStepTest : public SyncTimerTest, public testing::WithParamInterface<ClockStep> {};

TEST_P(ClockStepTest, AgesAndTheBarFollowTheTimeThatPassed) {
    wallShift = GetParam().wallStart - now;
    LoadAllFourTwoSecondsApart();  // todos loaded 6 s ago, stories just now
    StepWallClock(GetParam().stepSeconds);
    Advance(2);
    main->TimerLoadingAnimateTimer();  // the bar of the last load stops
    main->TimerAutoSyncTimer();
    EXPECT_FALSE(main->IsLoading()) << "nothing is due 8 s after the loads";
    EXPECT_GE(Timer()->remainingTime(), 111900);
    EXPECT_LE(Timer()->remainingTime(), 114001);

    Advance(113);  // todos loaded 121 s ago
    main->TimerAutoSyncTimer();
    ASSERT_TRUE(main->IsLoading()) << "todos are due";
    EXPECT_EQ(main->CurrentTab(), plenko::btTodo);
    const double started = now;
    EXPECT_EQ(main->LoadStartTime(), started);
    const double average = main->AverageLoadTime();
    StepWallClock(GetParam().stepSeconds);  // again while the load runs, for a second
    Advance(1);
    WaitForLoad();
    EXPECT_EQ(main->LastLoadTime(plenko::btTodo), now);
    Advance(1);  // the bar finishes and stops
    main->TimerLoadingAnimateTimer();
    EXPECT_NEAR(main->AverageLoadTime() / platform::kSecond,
                0.2 * 1 + 0.8 * average / platform::kSecond, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    WallClock, ClockStepTest,
    testing::Values(ClockStep{"SetBackOneHour", 46100.5, -3600},
                    // 03:00 summer time on the last Sunday of October becomes 02:00.
                    ClockStep{"SummerTimeEnds", 45956.0 + 3.0 / 24, -3600},
                    ClockStep{"SetForwardADay", 46100.5, 86400}),
    [](const testing::TestParamInfo<ClockStep>& info) { return std::string(info.param.name); });

// A failed list waits before it is asked for again, and the timer sleeps until then.
TEST_F(SyncTimerTest, FailedLoadWakesTheTimerWhenItsWaitIsOver) {
    ShowSignedIn();
    for (BrowseType tab : {plenko::btTask, plenko::btBug, plenko::btStory}) {
        Advance(20);  // far apart, so that no other tab is due while the todos wait
        main->LoadTabData(tab, "", true);
        WaitForLoad();
        ASSERT_EQ(main->LastLoadTime(tab), now) << tab;
    }
    standin->Set("fault", "list-not-json");
    Advance(61);  // todos are due, the tasks in 19 s
    for (int failure = 1; failure <= 2; ++failure) {
        SCOPED_TRACE(failure);
        main->TimerAutoSyncTimer();
        ASSERT_TRUE(main->IsLoading());
        WaitForLoad();
        ASSERT_TRUE(MessageShown());
        const int64_t wait = main->Health().Wait(plenko::btTodo).LastWaitMs();
        EXPECT_GE(wait, failure * 2000);
        EXPECT_GE(Timer()->remainingTime(), wait - 100);
        EXPECT_LE(Timer()->remainingTime(), wait + 2000);
        Advance(wait / 1000.0 + 0.001);
    }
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
