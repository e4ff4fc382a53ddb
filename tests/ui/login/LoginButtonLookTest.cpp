// The login button's fill follows the real mouse pointer, and no state leaves it stuck in its
// hover colour.
#include <QPushButton>

#include "ui/login/LoginFixture.h"

using namespace logintest;

namespace {

const QColor kRest(0x14, 0x5B, 0xCC);
const QColor kHover(0x32, 0x80, 0xFC);
const QPoint kOffButton(5, 100);

class LoginButtonLookTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        login = Make<TLoginForm>();
        login->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
        button = login->findChild<QPushButton*>("BitBtnLogin");
        // The pointer starts inside the window, off the button. Two moves: the test tool drops
        // a move to where an earlier test left the pointer.
        MoveTo(QPoint(4, 90));
        MoveTo(kOffButton);
    }

    void MoveTo(const QPoint& inWindow) { QTest::mouseMove(login->windowHandle(), inWindow); }
    void MoveOntoButton() { MoveTo(button->mapTo(login, button->rect().center())); }
    QColor Fill() const { return button->palette().color(QPalette::Active, QPalette::Button); }

    TLoginForm* login = nullptr;
    QPushButton* button = nullptr;
};

TEST_F(LoginButtonLookTest, HoverComesAndGoesWithThePointer) {
    EXPECT_EQ(Fill(), kRest);
    MoveOntoButton();
    EXPECT_EQ(Fill(), kHover);
    MoveTo(kOffButton);
    EXPECT_EQ(Fill(), kRest);
}

TEST_F(LoginButtonLookTest, DisabledUnderThePointerShowsNoHover) {
    MoveOntoButton();
    ASSERT_EQ(Fill(), kHover);
    button->setEnabled(false);  // a sign-in starts while the pointer rests on the button
    EXPECT_EQ(Fill(), kRest);
    MoveTo(kOffButton);
    button->setEnabled(true);  // it ends after the pointer has gone
    EXPECT_EQ(Fill(), kRest);
    MoveOntoButton();
    button->setEnabled(false);
    button->setEnabled(true);  // it ends with the pointer still there
    EXPECT_EQ(Fill(), kHover);
}

}  // namespace
