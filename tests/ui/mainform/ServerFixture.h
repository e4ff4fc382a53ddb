// Main window tests whose loads go through the worker to the stand-in server, signed in as
// "demo".
#pragma once

#include <QPlainTextEdit>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>

#include "support/Standin.h"
#include "support/Wait.h"
#include "ui/mainform/MainWindowFixture.h"
#include "ui/widgets/NotifyingTimer.h"

namespace mainformtest {

struct ServerOptions {
    // The server may go down and come back on its port (Standin::Restartable).
    bool restartable = false;
    // How long WaitForLoad waits.
    std::chrono::milliseconds loadPatience{10000};
};

class ServerTest : public MainWindowTest {
protected:
    ServerTest() = default;
    explicit ServerTest(ServerOptions options) : options_(options) {}

    void SetUp() override {
        MainWindowTest::SetUp();
        standin = options_.restartable ? testsupport::Standin::Restartable()
                                       : std::make_unique<testsupport::Standin>();
        ASSERT_NO_FATAL_FAILURE(SignIn());
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        standin.reset();
    }
    void SignIn() { testsupport::SignInAsDemo(*standin); }
    // Shows the main window as a sign-in does, mapped, and waits for its first load.
    void ShowSignedIn() {
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        WaitForLoad();
    }
    // Runs the event loop until the running load has completed.
    void WaitForLoad() {
        ASSERT_TRUE(
            testsupport::WaitUntil([this] { return !main->IsLoading(); }, options_.loadPatience))
            << "load did not complete";
    }
    // Signed in, bugs seen once, the window in the tray, two new bugs: the popup slides up.
    void PopUpTwoNewBugs() {
        ShowSignedIn();
        Click(Label("LabelTab3"));
        WaitForLoad();
        plenko::User.CloseOption = 2;
        main->close();
        ASSERT_TRUE(main->MinimisedToTray());
        standin->Control("add-items?kind=bug&count=2");
        main->LoadTabData(plenko::btBug, "", true);
        WaitForLoad();
        ASSERT_TRUE(pop->isVisible());
        ASSERT_TRUE(pop->Timer1()->Enabled());
    }
    std::string Message() const {
        return main->findChild<QPlainTextEdit*>("MemoMessager")->toPlainText().toStdString();
    }
    bool MessageShown() const {
        return main->findChild<QWidget*>("PanelMessage")->isVisibleTo(main.get());
    }

    std::unique_ptr<testsupport::Standin> standin;

private:
    ServerOptions options_;
};

}  // namespace mainformtest
