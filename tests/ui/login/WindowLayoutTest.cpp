// Where the components of the login window and the close confirmation sit, and the order in
// which real Tab keys walk them.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "ui/CloseConfirmFormUnit.h"
#include "ui/login/LoginFixture.h"

using namespace logintest;

namespace {

// Captions are fitted to their text: a component whose caption needs more room than its place
// grows away from its anchored edge, and only as far as the caption needs.
enum class Fit { Exact, GrowsRight, GrowsLeft };

// The expected place of one component, found by its object name. A row that gives no fit must
// match its rectangle exactly. For the two growing fits the width is a minimum and one side edge
// is fixed, so the font in use may widen a caption without failing the test.
struct Place {
    const char* name;
    QRect rect;  // in the coordinates of the component's parent
    Fit fit = Fit::Exact;
};

// Looks up each component below the window at any depth and compares its geometry with the table.
// A wrong rectangle is reported and the loop goes on, so one run lists them all.
void ExpectPlaces(const QWidget* window, const std::vector<Place>& places) {
    for (const Place& place : places) {
        const auto* widget = window->findChild<QWidget*>(place.name);
        // A missing component ends this helper at once, leaving later rows unchecked, but the
        // calling test carries on after the call.
        ASSERT_NE(widget, nullptr) << place.name;
        const QRect got = widget->geometry();
        if (place.fit == Fit::Exact) {
            EXPECT_EQ(got, place.rect) << place.name;
            continue;
        }
        // The drawn width holds until the caption needs more. For LabelBtnLanguage, drawn at 206
        // with width 73, the right edge is 206 + 73 - 1 = 278. If its size hint were 90, the width
        // must be 90 and the left edge 189, which keeps the right edge at 278.
        const int width = std::max(place.rect.width(), widget->sizeHint().width());
        EXPECT_EQ(got.width(), width) << place.name;
        EXPECT_EQ(got.top(), place.rect.top()) << place.name;
        EXPECT_EQ(got.height(), place.rect.height()) << place.name;
        if (place.fit == Fit::GrowsRight)
            EXPECT_EQ(got.left(), place.rect.left()) << place.name;
        else
            EXPECT_EQ(got.right(), place.rect.right()) << place.name;
    }
}

// Presses Tab (or Shift+Tab) once per expected name, reading where the focus went each time.
void ExpectTabWalk(QWidget* window, bool backwards, const std::vector<QString>& walk) {
    std::vector<QString> got;
    // The number of presses comes from the expected list, and the names are compared only at the
    // end, so a failure shows the whole walk and not just its first wrong stop.
    for (size_t i = 0; i < walk.size(); ++i) {
        PressTab(window, backwards);
        got.push_back(FocusName());
    }
    EXPECT_EQ(got, walk);
}

using LoginLayoutTest = WindowFixture;

TEST_F(LoginLayoutTest, ComponentsSitWhereTheyWereDrawn) {
    auto* login = Make<TLoginForm>();
    login->show();
    EXPECT_EQ(login->size(), QSize(285, 555));
    // The rows for the two check boxes are relative to Panel1, which starts at (1, 389), so
    // CheckBoxRememberMe at (36, 0) appears at (37, 389) in the window. EditPassword starts 6
    // below the top of its shape, while the other two fields start 5 below theirs.
    ExpectPlaces(login, {
                            {"ImageBackground", {0, 0, 294, 555}},
                            {"ShapeAddress", {33, 234, 220, 30}},
                            {"EditAddress", {39, 239, 208, 19}},
                            {"ShapeUsername", {33, 269, 220, 30}},
                            {"EditUsername", {39, 274, 208, 19}},
                            {"ShapePassword", {33, 304, 220, 30}},
                            {"EditPassword", {39, 310, 208, 19}},
                            {"BitBtnLogin", {33, 339, 220, 37}},
                            {"Panel1", {1, 389, 281, 29}},
                            {"CheckBoxRememberMe", {36, 0, 70, 21}, Fit::GrowsRight},
                            {"CheckBoxAutoSignIn", {144, 0, 70, 21}, Fit::GrowsRight},
                            {"MemoMessager", {0, 185, 286, 42}},
                            {"LabelResult1", {0, 485, 285, 36}},
                            {"LabelBtnLanguage", {206, 8, 73, 17}, Fit::GrowsLeft},
                            {"LabelBtnAbout", {171, 8, 24, 17}, Fit::GrowsLeft},
                        });
    // The check box rectangles above mean what they say only while Panel1 is the parent. Under
    // another parent the same numbers would be a different spot on screen.
    for (const char* box : {"CheckBoxRememberMe", "CheckBoxAutoSignIn"})
        EXPECT_EQ(login->findChild<QWidget*>(box)->parentWidget()->objectName(), "Panel1");
}

// One walk through the login window. The name becomes the test's suffix, so it must be unique and
// fit for an identifier. The walk leaves out the starting field at its head and ends on it, which
// proves that the Tab chain closes into a ring.
struct LoginTabCase {
    const char* name;
    bool withMessage;  // the message area is shown, after a failed input check
    bool backwards;
    std::vector<QString> walk;
};

class LoginTabOrderTest : public WindowFixture,
                          public ::testing::WithParamInterface<LoginTabCase> {};

TEST_P(LoginTabOrderTest, TabWalksTheFieldsButtonBoxesAndMessage) {
    const LoginTabCase& c = GetParam();
    auto* login = Make<TLoginForm>();
    login->show();
    ASSERT_TRUE(Activate(login));
    // Activation lands on the account field, though the address comes first in reading order.
    ASSERT_EQ(FocusName(), "EditUsername");
    // Return brings up the message and must leave the focus on the account field, so this walk
    // starts where the others do. It has ten stops instead of nine, with MemoMessager between
    // CheckBoxAutoSignIn and LabelResult1.
    if (c.withMessage) {
        QTest::keyClick(login->windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(login->findChild<QWidget*>("MemoMessager")->isVisible());
        ASSERT_EQ(FocusName(), "EditUsername");
    }
    ExpectTabWalk(login, c.backwards, c.walk);
}

// Reading order: the two labels at the top right, the fields from the address on, the button,
// the check boxes, the message (while it shows) and the website link.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginTabOrderTest,
    ::testing::Values(LoginTabCase{"Forward",
                                   false,
                                   false,
                                   {"EditPassword", "BitBtnLogin", "CheckBoxRememberMe",
                                    "CheckBoxAutoSignIn", "LabelResult1", "LabelBtnAbout",
                                    "LabelBtnLanguage", "EditAddress", "EditUsername"}},
                      LoginTabCase{"Backward",
                                   false,
                                   true,
                                   {"EditAddress", "LabelBtnLanguage", "LabelBtnAbout",
                                    "LabelResult1", "CheckBoxAutoSignIn", "CheckBoxRememberMe",
                                    "BitBtnLogin", "EditPassword", "EditUsername"}},
                      LoginTabCase{
                          "ForwardWithMessage",
                          true,
                          false,
                          {"EditPassword", "BitBtnLogin", "CheckBoxRememberMe",
                           "CheckBoxAutoSignIn", "MemoMessager", "LabelResult1", "LabelBtnAbout",
                           "LabelBtnLanguage", "EditAddress", "EditUsername"}}),
    [](const auto& info) { return std::string(info.param.name); });

using CloseConfirmLayoutTest = WindowFixture;

TEST_F(CloseConfirmLayoutTest, ComponentsSitWhereTheyWereDrawn) {
    auto* dialog = Make<TCloseConfirmForm>();
    dialog->show();
    EXPECT_EQ(dialog->size(), QSize(265, 164));
    ExpectPlaces(dialog, {
                             {"Label1", {24, 16, 104, 19}, Fit::GrowsRight},
                             {"RadioButton1", {40, 48, 74, 23}, Fit::GrowsRight},
                             {"RadioButton2", {40, 80, 61, 23}, Fit::GrowsRight},
                             {"CheckBox1", {24, 124, 74, 23}, Fit::GrowsRight},
                             {"Button1", {155, 118, 91, 33}},
                         });
}

// Like the login cases, a walk lists the stops after the starting one and ends back on it.
struct CloseTabCase {
    const char* name;
    bool backwards;
    std::vector<QString> walk;
};

class CloseConfirmTabOrderTest : public WindowFixture,
                                 public ::testing::WithParamInterface<CloseTabCase> {};

TEST_P(CloseConfirmTabOrderTest, TabStopsAtEachRadioButton) {
    auto* dialog = Make<TCloseConfirmForm>();
    dialog->show();
    ASSERT_TRUE(Activate(dialog));
    ASSERT_EQ(FocusName(), "RadioButton2");
    ExpectTabWalk(dialog, GetParam().backwards, GetParam().walk);
}

// The forward order is not the order from top to bottom: from RadioButton2 it goes down to
// CheckBox1, then up to RadioButton1. Sorting the Tab chain by position would fail both cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseConfirmTabOrderTest,
    ::testing::Values(
        CloseTabCase{"Forward", false, {"CheckBox1", "RadioButton1", "Button1", "RadioButton2"}},
        CloseTabCase{"Backward", true, {"Button1", "RadioButton1", "CheckBox1", "RadioButton2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloseConfirmLayoutTest, KeyboardAloneCanChooseEitherAnswer) {
    // This setting is shared by the whole program, so it is set before the dialog is made. The 1
    // expected at the end must then come from this dialog and not from an earlier test.
    plenko::User.CloseOption = 0;
    auto* dialog = Make<TCloseConfirmForm>();
    dialog->show();
    ASSERT_TRUE(Activate(dialog));
    QWindow* window = dialog->windowHandle();
    QTest::keyClick(window, Qt::Key_Space);  // "最小化"
    EXPECT_EQ(dialog->SelectedOption, 2);
    // Two presses go from RadioButton2 past CheckBox1 to RadioButton1. By default Qt takes the
    // unchecked buttons of an exclusive group out of the Tab chain once one is checked, so this
    // step fails if the dialog falls back to that behaviour.
    PressTab(dialog);
    PressTab(dialog);
    ASSERT_EQ(FocusName(), "RadioButton1");
    QTest::keyClick(window, Qt::Key_Space);  // back to "直接退出"
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("RadioButton1")->isChecked());
    // Return is pressed with the focus still on RadioButton1, not on Button1, and must close the
    // dialog and store the choice.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(plenko::User.CloseOption, 1);
}

}  // namespace
