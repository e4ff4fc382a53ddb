// The automatic sign-in at start when the server cannot be reached yet (the desktop came up
// before the network): it tries again by itself, says so, and leaves off as soon as the user
// acts. A server that answers, even with a refusal, is never asked again unasked.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "platform/Backoff.h"
#include "support/LoopbackServer.h"
#include "support/Standin.h"
#include "ui/login/LoginFixture.h"

using namespace logintest;
using StringsUnit::TextId;

namespace {

constexpr int kPatienceMs = 20000;

class AutoSignInRetryTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        platform::SeedBackoffSpreadForTesting(3);
    }

    void StartLogin() {
        login = Make<TLoginForm>();
        mainWindow = Make<QWidget>();
        login->SetMainWindow(mainWindow);
        login->show();
    }

    QPlainTextEdit* Memo() const { return login->findChild<QPlainTextEdit*>("MemoMessager"); }
    // The retry line as the window words it, without its number of seconds.
    static QString RetryWords() {
        return Q(TextId::rsautologinretry).section(QStringLiteral("%d"), 0, 0);
    }
    bool SaysItRetries() const {
        return Memo()->isVisible() && Memo()->toPlainText().startsWith(RetryWords());
    }
    static size_t Discoveries(const testsupport::Standin& standin) {
        const std::vector<std::string> log = standin.RequestLog();
        return static_cast<size_t>(std::count_if(log.begin(), log.end(), [](const auto& line) {
            return line.find("mode=getconfig") != std::string::npos;
        }));
    }

    TLoginForm* login = nullptr;
    QWidget* mainWindow = nullptr;
};

TEST_F(AutoSignInRetryTest, SignsInOnceTheServerComesUp) {
    const int port = testsupport::ClosedPort();
    WriteSavedSignIn("http://127.0.0.1:" + std::to_string(port), "demo", "demo123", true, "");
    StartLogin();
    ASSERT_TRUE(QTest::qWaitFor([this] { return SaysItRetries(); }, kPatienceMs))
        << Memo()->toPlainText().toStdString();
    // The reason stays in view under the wait.
    EXPECT_TRUE(Memo()->toPlainText().contains(Q(TextId::rserrorcannotconnectplenko)));
    EXPECT_LE(login->Retry().LastWait().count(), 2400);

    testsupport::Standin standin({"--port", std::to_string(port)});
    ASSERT_TRUE(QTest::qWaitFor([this] { return mainWindow->isVisible(); }, kPatienceMs))
        << Memo()->toPlainText().toStdString();
    EXPECT_FALSE(login->isVisible());
}

// The user takes over by a key or a click in the window: no more tries, the reason stays.
struct TakeOverCase {
    const char* name;
    bool typing;
};

class TakeOverTest : public AutoSignInRetryTest,
                     public ::testing::WithParamInterface<TakeOverCase> {};

TEST_P(TakeOverTest, UserActingEndsTheTries) {
    const int port = testsupport::ClosedPort();
    WriteSavedSignIn("http://127.0.0.1:" + std::to_string(port), "demo", "demo123", true, "");
    StartLogin();
    ASSERT_TRUE(QTest::qWaitFor([this] { return SaysItRetries(); }, kPatienceMs));
    ASSERT_TRUE(Activate(login));
    if (GetParam().typing) {
        ClickAt(login->findChild<QLineEdit*>("EditUsername"));
        TypeKeys(login, "x");
    } else {
        ClickAt(login->findChild<QCheckBox*>("CheckBoxRememberMe"));
    }
    EXPECT_TRUE(login->Retry().Stopped());
    EXPECT_FALSE(Memo()->toPlainText().startsWith(RetryWords()));

    testsupport::Standin standin({"--port", std::to_string(port)});
    // Longer than the first two waits together.
    QTest::qWait(static_cast<int>(login->Retry().LastWait().count()) * 3 + 500);
    EXPECT_EQ(Discoveries(standin), 0u);
    EXPECT_FALSE(mainWindow->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Input, TakeOverTest,
                         ::testing::Values(TakeOverCase{"typing", true},
                                           TakeOverCase{"clicking", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the server answered, and a digest that could not be read, are not tried again.
struct NoRetryCase {
    const char* name;
    const char* fault;  // of the stand-in
    const char* password;
    bool digestReadable;
    size_t discoveries;
};

class NoRetryTest : public AutoSignInRetryTest,
                    public ::testing::WithParamInterface<NoRetryCase> {};

TEST_P(NoRetryTest, AnswerOrMissingDigestIsNotTriedAgain) {
    const NoRetryCase& c = GetParam();
    testsupport::Standin standin;
    if (*c.fault) standin.Set("fault", c.fault);
    WriteSavedSignIn(standin.BaseUrl(), "demo", c.password, true, "");
    if (!c.digestReadable) {
        // Protected with a key this user no longer has.
        plenko::Json file = plenko::Json::parse(testsupport::ReadFile("config.json"));
        file["User"]["PassMd5"] = "c2VjcmV0IGZyb20gYW5vdGhlciBrZXkgMTIzNDU2Nzg5MDEyMzQ1Ng==";
        testsupport::WriteFile("config.json", file.dump());
    }
    StartLogin();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !login->SignInRunning(); }, kPatienceMs));
    QTest::qWait(3000);  // past the first wait and its spread
    EXPECT_EQ(Discoveries(standin), c.discoveries);
    EXPECT_FALSE(SaysItRetries());
    EXPECT_FALSE(login->Retry().Waiting());
    EXPECT_TRUE(login->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NoRetryTest,
    ::testing::Values(NoRetryCase{"wrongPassword", "", "wrong", true, 1},
                      NoRetryCase{"refused", "login-refused", "demo123", true, 1},
                      NoRetryCase{"htmlDiscovery", "discovery-html", "demo123", true, 1},
                      NoRetryCase{"unreadableDigest", "", "demo123", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
