// A session the server has dropped (a restart, an idle time-out): the list reply is its sign-in
// page. The window signs in again by itself, once, and asks again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>

#include "MainWindowFixture.h"
#include "mainform/ListRowsModel.h"
#include "support/Standin.h"

using namespace mainformtest;
using StringsUnit::TextId;

namespace {

constexpr char kTodoList[] = "m=my&f=todo&";
constexpr char kDiscovery[] = "mode=getconfig";
constexpr char kSignIn[] = "m=user&f=login&";

class SessionTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        standin = std::make_unique<testsupport::Standin>();
        ASSERT_NO_FATAL_FAILURE(testsupport::SignInAsDemo(*standin));
        // Only a sign-in from the login window may write the settings.
        std::filesystem::remove(dir.File("config.json"));

        main->show();
        // Loads start only when a test asks, so the request counts below are exact.
        main->findChild<QTimer*>("TimerAutoSync")->stop();
        WaitForLoad();
        ASSERT_FALSE(MessageShown());
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        standin.reset();
    }

    bool WaitUntil(const std::function<bool()>& condition, int limitMs = 15000) {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < limitMs) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return condition();
    }
    void WaitForLoad() {
        ASSERT_TRUE(WaitUntil([this] { return !main->IsLoading(); }));
    }

    // The user reloads the list in view by clicking its tab.
    void Reload() {
        standin->ClearLog();
        QTest::mouseClick(Label("LabelTab1"), Qt::LeftButton);
        ASSERT_TRUE(main->IsLoading());
    }
    std::string ForgetSessions() const {
        return standin->Control("forget-sessions").value("sessionID", std::string());
    }
    int Requests(const std::string& part) const {
        const auto log = standin->RequestLog();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        }));
    }
    std::string SessionInUse() const {
        return plenko::ServerConfig ? plenko::ServerConfig->value("sessionID", std::string())
                                    : std::string();
    }
    std::string Message() const {
        return main->findChild<QPlainTextEdit*>("MemoMessager")->toPlainText().toStdString();
    }
    bool MessageShown() const {
        return main->findChild<QWidget*>("PanelMessage")->isVisibleTo(main.get());
    }
    void ExpectRecovered(const std::string& session) {
        EXPECT_FALSE(MessageShown()) << Message();
        EXPECT_EQ(Requests(kDiscovery), 1);
        EXPECT_EQ(Requests(kSignIn), 1);
        EXPECT_EQ(Requests(kTodoList), 2);
        EXPECT_EQ(SessionInUse(), session);
        EXPECT_GT(main->Grid(plenko::btTodo)->model()->rowCount(), 0);
        EXPECT_EQ(main->LastLoadTime(plenko::btTodo), now);
        EXPECT_FALSE(std::filesystem::exists(dir.File("config.json")));
    }
    void ExpectListMessageWithoutRetry() {
        EXPECT_TRUE(MessageShown());
        EXPECT_EQ(Message(), StringsUnit::Text(TextId::rserrordatareturned));
        EXPECT_EQ(Requests(kTodoList), 1);
    }

    std::unique_ptr<testsupport::Standin> standin;
};

TEST_F(SessionTest, DroppedSessionSignsInAgainQuietlyAndShowsTheList) {
    auto* rows = dynamic_cast<mainform::ListRowsModel*>(main->Grid(plenko::btTodo)->model());
    ASSERT_NE(rows, nullptr);
    rows->SetRows({});
    const std::string fresh = ForgetSessions();
    Advance(5);
    Reload();
    WaitForLoad();
    ExpectRecovered(fresh);
}

// At most one quiet sign-in per ten minutes, however often the server drops the session.
class SessionAgainTest : public SessionTest, public ::testing::WithParamInterface<int> {};

TEST_P(SessionAgainTest, SecondDropSignsInAgainOnlyAfterTenMinutes) {
    ForgetSessions();
    Reload();
    WaitForLoad();
    ASSERT_FALSE(MessageShown()) << Message();

    const std::string fresh = ForgetSessions();
    const int seconds = GetParam();
    Advance(seconds);
    Reload();
    WaitForLoad();
    if (seconds < 600) {
        ExpectListMessageWithoutRetry();
        EXPECT_EQ(Requests(kDiscovery), 0);
        EXPECT_EQ(Requests(kSignIn), 0);
    } else {
        ExpectRecovered(fresh);
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, SessionAgainTest, ::testing::Values(1, 599, 600));

// The limit holds only until a load works with the session it had.
TEST_F(SessionTest, DropAfterAGoodLoadSignsInAgainAtOnce) {
    ForgetSessions();
    Reload();
    WaitForLoad();
    ASSERT_FALSE(MessageShown()) << Message();
    Advance(2);
    Reload();
    WaitForLoad();
    ASSERT_FALSE(MessageShown()) << Message();
    ASSERT_EQ(Requests(kSignIn), 0);

    const std::string fresh = ForgetSessions();
    Advance(2);
    Reload();
    WaitForLoad();
    ExpectRecovered(fresh);
}

struct FailedSignInCase {
    const char* name;
    const char* fault;
    int signIns;  // sign-in requests sent: none when discovery already failed
};

void PrintTo(const FailedSignInCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedQuietSignInTest : public SessionTest,
                              public ::testing::WithParamInterface<FailedSignInCase> {};

TEST_P(FailedQuietSignInTest, ShowsTheListMessageAndKeepsTheSession) {
    const std::string old = SessionInUse();
    ForgetSessions();
    standin->Set("fault", GetParam().fault);
    Reload();
    WaitForLoad();
    ExpectListMessageWithoutRetry();
    EXPECT_EQ(Requests(kDiscovery), 1);
    EXPECT_EQ(Requests(kSignIn), GetParam().signIns);
    EXPECT_EQ(SessionInUse(), old);

    // The next load within ten minutes says the same without another attempt.
    standin->Set("fault", "");
    Advance(2);
    Reload();
    WaitForLoad();
    ExpectListMessageWithoutRetry();
    EXPECT_EQ(Requests(kDiscovery), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedQuietSignInTest,
                         ::testing::Values(FailedSignInCase{"SignInRefused", "login-refused", 1},
                                           FailedSignInCase{"DiscoveryNotJson", "discovery-html",
                                                            0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, SignOutDuringTheQuietSignInStopsIt) {
    ForgetSessions();
    standin->Set("slowSeconds", "1.5");
    standin->Set("fault", "all-slow");
    Reload();
    ASSERT_TRUE(WaitUntil([this] { return Requests(kDiscovery) == 1; }));
    ASSERT_TRUE(main->IsLoading());

    main->LabelPopupMenuBtnLogoutClick();
    EXPECT_FALSE(main->IsLoading());
    EXPECT_LE(worker::TBackgroundWorker::LiveWorkers(), 1);  // the sign-out's request alone
    EXPECT_TRUE(login->isVisible());

    // Nothing follows the sign-out: no sign-in, no second list request, however long we wait.
    standin->Set("fault", "");
    QTest::qWait(2000);
    const auto log = standin->RequestLog();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("m=user&f=logout"), std::string::npos) << log.back();
    EXPECT_EQ(Requests(kSignIn), 0);
    EXPECT_EQ(Requests(kTodoList), 1);
    EXPECT_FALSE(MessageShown());
}

// A hung server: the sign-out is on the screen at once, its request cut at one second on a
// worker and never sent again.
TEST_F(SessionTest, SignOutAnswersAtOnceWithAHungServer) {
    standin->Set("slowSeconds", "5");
    standin->Set("fault", "all-slow");
    standin->ClearLog();

    main->LabelPopupMenuBtnLogoutClick();
    // Back from the click with the request still out: nothing waited for it.
    EXPECT_TRUE(login->isVisible());
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(worker::TBackgroundWorker::LiveWorkers(), 1);
    // Cut at one second, long before the server's five.
    QElapsedTimer cut;
    cut.start();
    ASSERT_TRUE(WaitUntil([] { return worker::TBackgroundWorker::LiveWorkers() == 0; }, 4000));
    EXPECT_LT(cut.elapsed(), 3000);
    QTest::qWait(500);
    EXPECT_EQ(Requests("m=user&f=logout"), 1);
}

TEST_F(SessionTest, HungServerHoldsUpTheExitForASecondAtMost) {
    standin->Set("slowSeconds", "5");
    standin->Set("fault", "all-slow");
    QElapsedTimer exit;
    exit.start();
    main->ExitApp();
    EXPECT_LT(exit.elapsed(), 3000);
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(login->isVisible());
}

}  // namespace
