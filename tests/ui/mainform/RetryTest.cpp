// A failing list is asked for again after a growing wait (2 s, doubling, at most 2 minutes,
// times a random factor from 1.0 to 1.2), per tab: a tab that waits never holds back the other
// due tabs, and a success or the user's own reload ends the wait.
#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/RetryWait.h"
#include "ui/mainform/ServerFixture.h"

using namespace mainformtest;
using plenko::BrowseType;

namespace {

constexpr BrowseType kTabs[] = {plenko::btTodo, plenko::btTask, plenko::btBug, plenko::btStory};
const char* const kListRequests[] = {"m=my&f=todo&", "m=my&f=task&", "m=my&f=bug&",
                                     "m=my&f=story&"};

class RetryTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        platform::SeedBackoffSpreadForTesting(20240611);
        ShowSignedIn();
        // The ticks come from the test alone, on the test's clock.
        Find<QTimer>("TimerAutoSync")->stop();
    }

    // One sync tick every 2 s for the given time; returns, per tab, when its list was asked for
    // (seconds since the start).
    std::map<BrowseType, std::vector<double>> RunTicks(int seconds) {
        std::map<BrowseType, std::vector<double>> asked;
        for (int elapsed = 2; elapsed <= seconds; elapsed += 2) {
            Advance(2);
            standin->ClearLog();
            main->TimerAutoSyncTimer();
            WaitForLoad();
            const auto log = standin->RequestLog();
            for (BrowseType tab : kTabs) {
                const bool seen = std::any_of(log.begin(), log.end(), [&](const std::string& line) {
                    return line.find(kListRequests[tab]) != std::string::npos;
                });
                if (seen) asked[tab].push_back(elapsed);
            }
        }
        return asked;
    }

    int64_t LastWaitMs(BrowseType tab) const { return main->Health().Wait(tab).LastWaitMs(); }
};

// The waits between the asks of a failing list: each at least the growing base, at most its
// factor of 1.2 and the ticks until one is free for it: one load per tick, and each of the
// four tabs may be due at the same tick.
void ExpectGrowingWaits(const std::vector<double>& asked) {
    ASSERT_GE(asked.size(), 6u);
    int64_t base = platform::RetryWait::kFirstWaitMs;
    for (size_t i = 1; i < asked.size(); ++i) {
        const double gapMs = (asked[i] - asked[i - 1]) * 1000;
        EXPECT_GE(gapMs, base) << "wait " << i;
        EXPECT_LE(gapMs, base * 1.2 + 4 * 2000) << "wait " << i;
        base = std::min(base * 2, platform::RetryWait::kLongestWaitMs);
    }
}

// A list the account may not read: its tab waits longer each time, and the lists after it go
// on loading every two minutes, their new items announced.
TEST_F(RetryTest, FailingListWaitsLongerAndTheOthersGoOn) {
    standin->Set("deniedList", "task");
    const auto asked = RunTicks(600);
    const std::vector<double>& tasks = asked.at(plenko::btTask);
    ExpectGrowingWaits(tasks);
    // Ten minutes: the first waits sum to 126 s, then one ask every 120 to 144 s.
    EXPECT_LE(tasks.size(), 11u);
    for (BrowseType tab : {plenko::btTodo, plenko::btBug, plenko::btStory}) {
        EXPECT_GE(asked.count(tab) ? asked.at(tab).size() : 0u, 4u) << tab;
        EXPECT_LE(asked.count(tab) ? asked.at(tab).size() : 0u, 6u) << tab;
    }
}

// With the server unreachable every tab waits on its own; the first success shows the server
// back, and the tabs that could not reach it load again on the next ticks.
TEST_F(RetryTest, UnreachableServerIsAskedLessOftenAndAllComeBackOnSuccess) {
    standin->Set("fault", "list-empty-body");
    const auto asked = RunTicks(300);
    size_t requests = 0;
    for (BrowseType tab : kTabs) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(asked.count(tab));
        ExpectGrowingWaits(asked.at(tab));
        requests += asked.at(tab).size();
    }
    EXPECT_LE(requests, 4u * 9u);  // every tick would have been 150

    standin->Set("fault", "");
    const double back = now;
    auto loadedSinceBack = [&](BrowseType tab) { return main->LastLoadTime(tab) > back; };
    auto anyLoaded = [&] {
        return std::any_of(std::begin(kTabs), std::end(kTabs), loadedSinceBack);
    };
    for (int tick = 0; tick < 80 && !anyLoaded(); ++tick) {
        Advance(2);
        main->TimerAutoSyncTimer();
        WaitForLoad();
    }
    ASSERT_TRUE(anyLoaded());
    for (int tick = 0; tick < 3; ++tick) {
        Advance(2);
        main->TimerAutoSyncTimer();
        WaitForLoad();
    }
    for (BrowseType tab : kTabs) {
        EXPECT_TRUE(loadedSinceBack(tab)) << tab;
        EXPECT_EQ(main->Health().Wait(tab).Failures(), 0) << tab;
    }
}

TEST_F(RetryTest, SeededSpreadRepeatsItsWaits) {
    standin->Set("deniedList", "todo");
    auto waitsAfterSeed = [this] {
        platform::SeedBackoffSpreadForTesting(99);
        std::vector<int64_t> waits;
        for (int i = 0; i < 8; ++i) {
            main->MenuItemReloadTabClick();  // the user's reload: failures count from 1 again
            WaitForLoad();
            waits.push_back(LastWaitMs(plenko::btTodo));
        }
        return waits;
    };
    const auto first = waitsAfterSeed();
    EXPECT_EQ(first, waitsAfterSeed());
    // The user's reload ends the wait, so each failure is a first one: 2 s times the factor.
    for (int64_t wait : first) {
        EXPECT_GE(wait, 2000);
        EXPECT_LE(wait, 2400);
    }
    EXPECT_GT(*std::max_element(first.begin(), first.end()),
              *std::min_element(first.begin(), first.end()));
}

// Each of the user's own ways to ask ends the wait: a click on the tab, Ctrl+R, the sync item.
TEST_F(RetryTest, UsersReloadEndsTheWait) {
    standin->Set("fault", "list-empty-body");
    RunTicks(300);  // todos have failed many times: their wait is long
    ASSERT_GT(LastWaitMs(plenko::btTodo), 30000);
    struct Way {
        const char* name;
        std::function<void()> ask;
    };
    const std::vector<Way> ways = {
        {"tab click", [this] { QTest::mouseClick(Label("LabelTab1"), Qt::LeftButton); }},
        {"Ctrl+R", [this] { QTest::keyClick(main.get(), Qt::Key_R, Qt::ControlModifier); }},
        {"sync item", [this] { Find<QAction>("MenuItemSyncAll")->trigger(); }},
    };
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        RunTicks(60);
        ASSERT_TRUE(main->Health().Waiting(plenko::btTodo));
        standin->ClearLog();
        way.ask();
        ASSERT_TRUE(main->IsLoading());  // asked at once, wait or not
        WaitForLoad();
        EXPECT_EQ(main->Health().Wait(plenko::btTodo).Failures(), 1);
        EXPECT_LE(LastWaitMs(plenko::btTodo), 2400);
    }
}

}  // namespace
