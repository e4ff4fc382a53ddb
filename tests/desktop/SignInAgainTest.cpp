// Signing in again after a sign-out from the tray brings the main window back normal and in
// front, whatever state it was left in, as the X server and icewm hold it.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "desktop/AppOnDesktop.h"
#include "support/Standin.h"

using namespace desktoptest;

namespace {

class SignInAgainTest : public AppOnDesktopTest {
protected:
    void SignInByHand(const std::string& url) {
        TLoginForm& login = windows->login;
        login.findChild<QLineEdit*>("EditAddress")->setText(QString::fromStdString(url));
        login.findChild<QLineEdit*>("EditUsername")->setText("demo");
        login.findChild<QLineEdit*>("EditPassword")->setText("demo123");
        QTest::mouseClick(login.findChild<QPushButton*>("BitBtnLogin"), Qt::LeftButton);
    }
};

TEST_F(SignInAgainTest, MainWindowMinimisedBeforeTheSignOutComesBackInFront) {
    testsupport::Standin standin;
    TLoginForm& login = windows->login;
    ShowManaged(&login);
    SignInByHand(standin.BaseUrl());
    ASSERT_TRUE(WaitUntil([&] { return MainInView(); }, kPatience));
    // The sign-in's own activation must reach the window manager before the minimise, or it
    // brings the window straight back.
    ASSERT_TRUE(WaitUntil([&] { return probe.ActiveWindow() == XId(&main()); }, kPatience));
    MinimiseToTray();

    main().findChild<QAction*>("MenuItemLogout")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return probe.Viewable(XId(&login)); }, kPatience));
    SignInByHand(standin.BaseUrl());

    EXPECT_TRUE(WaitUntil([&] { return MainInView(); }, kPatience)) << "nothing but the tray icon";
    EXPECT_TRUE(WaitUntil([&] { return probe.ActiveWindow() == XId(&main()); }, kPatience));
    EXPECT_FALSE(main().IsMinimisedState());
}

}  // namespace
