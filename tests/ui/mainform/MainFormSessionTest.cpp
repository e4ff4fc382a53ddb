// A session the server has dropped (a restart, an idle time-out): the list reply is its sign-in
// page or a JSON refusal. The window signs in again by itself, once, and asks again; a sign-in
// the server refuses is never repeated.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>

#include "support/Standin.h"
#include "support/Wait.h"
#include "ui/mainform/ListRowsModel.h"
#include "ui/mainform/ServerFixture.h"

using namespace mainformtest;
using namespace std::chrono_literals;
using StringsUnit::TextId;
using testsupport::WaitUntil;

namespace {

constexpr char kTodoList[] = "m=my&f=todo&";
constexpr char kDiscovery[] = "mode=getconfig";
constexpr char kSignIn[] = "m=user&f=login&";
constexpr auto kPatience = 15s;

class SessionTest : public ServerTest {
public:
    // Some tests restart the server; a load may take a quiet sign-in and a second ask.
    SessionTest() : ServerTest({.restartable = true, .loadPatience = kPatience}) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ServerTest::SetUp());
        // Only a sign-in from the login window may write the settings.
        std::filesystem::remove(dir.File("config.json"));

        main->show();
        // Loads start only when a test asks, so the request counts below are exact.
        main->findChild<QTimer*>("TimerAutoSync")->stop();
        WaitForLoad();
        ASSERT_FALSE(MessageShown());
    }

    using ServerTest::standin;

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
};

// The forms a lost session takes: the server's sign-in page for a session it dropped, and,
// after a restart that forgot every session, its JSON refusal {"status":"failed","reason":
// "need login"}.
struct LostSession {
    const char* name;
    // Loses the session; returns the session the server hands out next.
    std::function<std::string(SessionTest&)> lose;
};

void PrintTo(const LostSession& c, std::ostream* out) {
    *out << c.name;
}

class LostSessionTest : public SessionTest, public ::testing::WithParamInterface<LostSession> {};

TEST_P(LostSessionTest, SignsInAgainQuietlyAndShowsTheList) {
    auto* rows = dynamic_cast<mainform::ListRowsModel*>(main->Grid(plenko::btTodo)->model());
    ASSERT_NE(rows, nullptr);
    rows->SetRows({});
    const std::string fresh = GetParam().lose(*this);
    Advance(5);
    Reload();
    WaitForLoad();
    ExpectRecovered(fresh);
    EXPECT_FALSE(main->Announcements().ShowsFailure());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LostSessionTest,
    ::testing::Values(LostSession{"SignInPage", [](SessionTest& t) { return t.ForgetSessions(); }},
                      LostSession{"ServerRestarted",
                                  [](SessionTest& t) {
                                      t.standin->Restart();  // on the same port
                                      // Named, so that the test knows what discovery hands out.
                                      t.standin->Set("sessionID", "afterrestart");
                                      return std::string("afterrestart");
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// One quiet sign-in per tab until a load of that tab works with the session it had: the retry
// right after the sign-in does not count, however long ago it was. Another tab's failure may
// mend the session meanwhile.
TEST_F(SessionTest, ATabSignsInAgainOnlyOnceItHasWorked) {
    ForgetSessions();
    Reload();
    WaitForLoad();
    ASSERT_FALSE(MessageShown()) << Message();

    ForgetSessions();
    Advance(3600);
    Reload();
    WaitForLoad();
    ExpectListMessageWithoutRetry();
    EXPECT_EQ(Requests(kSignIn), 0);

    // The tasks tab signs in for itself, and the todos work again with that session.
    standin->ClearLog();
    QTest::mouseClick(Label("LabelTab2"), Qt::LeftButton);
    WaitForLoad();
    EXPECT_EQ(Requests(kSignIn), 1);
    ASSERT_FALSE(MessageShown()) << Message();
    QTest::mouseClick(Label("LabelTab1"), Qt::LeftButton);  // an hour old: loads
    WaitForLoad();
    ASSERT_FALSE(MessageShown()) << Message();
    EXPECT_EQ(Requests(kSignIn), 1);

    // Having worked, the todos may mend the next drop themselves.
    const std::string fresh = ForgetSessions();
    Advance(2);
    Reload();
    WaitForLoad();
    ExpectRecovered(fresh);
}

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

// A list the account may not read refuses every time, in JSON: one quiet sign-in for it, then
// none, whatever the other tabs do.
TEST_F(SessionTest, ListTheUserMayNotReadSignsInOnce) {
    standin->Set("deniedList", "bug");
    standin->ClearLog();
    QTest::mouseClick(Label("LabelTab3"), Qt::LeftButton);
    WaitForLoad();
    EXPECT_EQ(Requests(kDiscovery), 1);
    EXPECT_EQ(Requests(kSignIn), 1);
    EXPECT_EQ(Requests("m=my&f=bug&"), 2);
    EXPECT_EQ(Message(), StringsUnit::Text(TextId::rserrordatareturned));

    for (const char* tab : {"LabelTab1", "LabelTab3"}) {  // the todos work; the bugs refuse
        Advance(2);
        standin->ClearLog();
        QTest::mouseClick(Label(tab), Qt::LeftButton);
        WaitForLoad();
        EXPECT_EQ(Requests(kSignIn), 0) << tab;
    }
    EXPECT_EQ(Message(), StringsUnit::Text(TextId::rserrordatareturned));
}

struct FailedSignInCase {
    const char* name;
    const char* fault;
    int signIns;      // sign-in requests sent: none when discovery already failed
    bool triesAgain;  // only a sign-in the server did not refuse may be tried again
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
    EXPECT_TRUE(main->Announcements().ShowsFailure());

    // A refusal is never sent again, however long the wait: the same digest could only lock
    // the account. Discovery that failed may be tried again.
    standin->Set("fault", "");
    Advance(3600);
    Reload();
    WaitForLoad();
    if (GetParam().triesAgain) {
        EXPECT_EQ(Requests(kSignIn), 1);
        EXPECT_FALSE(MessageShown()) << Message();
        EXPECT_FALSE(main->Announcements().ShowsFailure());
    } else {
        ExpectListMessageWithoutRetry();
        EXPECT_EQ(Requests(kDiscovery), 0);
        EXPECT_EQ(Requests(kSignIn), 0);
        EXPECT_TRUE(main->Announcements().ShowsFailure());
        EXPECT_TRUE(
            main->findChild<QSystemTrayIcon*>("TrayIconMain")
                ->toolTip()
                .contains(QString::fromStdString(StringsUnit::Text(TextId::rstraysessionlost))));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedQuietSignInTest,
    ::testing::Values(FailedSignInCase{"SignInRefused", "login-refused", 1, false},
                      FailedSignInCase{"DiscoveryNotJson", "discovery-html", 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a sign-in by hand lifts the refusal.
TEST_F(SessionTest, SignInByHandAllowsTheQuietSignInAgain) {
    ForgetSessions();
    standin->Set("fault", "login-refused");
    Reload();
    WaitForLoad();
    ASSERT_EQ(Requests(kSignIn), 1);
    standin->Set("fault", "");

    main->LabelPopupMenuBtnLogoutClick();
    ASSERT_NO_FATAL_FAILURE(testsupport::SignInAsDemo(*standin));
    std::filesystem::remove(dir.File("config.json"));
    main->show();
    WaitForLoad();
    ASSERT_FALSE(MessageShown()) << Message();
    EXPECT_FALSE(main->Announcements().ShowsFailure());

    const std::string fresh = ForgetSessions();
    Advance(2);
    Reload();
    WaitForLoad();
    ExpectRecovered(fresh);
}

TEST_F(SessionTest, SignOutDuringTheQuietSignInStopsIt) {
    ForgetSessions();
    standin->Set("slowSeconds", "1.5");
    standin->Set("fault", "all-slow");
    Reload();
    ASSERT_TRUE(WaitUntil([this] { return Requests(kDiscovery) == 1; }, kPatience));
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
    ASSERT_TRUE(WaitUntil([] { return worker::TBackgroundWorker::LiveWorkers() == 0; }, 4000ms));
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
