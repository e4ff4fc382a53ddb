// The about window and the close confirmation through their real widgets.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "api/WebAddresses.h"
#include "ui/AboutUnit.h"
#include "ui/CloseConfirmFormUnit.h"
#include "ui/login/LoginFixture.h"

using namespace logintest;

namespace {

// Each test builds its form through Make, which leaves ownership with the fixture, then works the
// named child widgets by click, key or sent event and reads back widget state, the recorded
// addresses or plenko::User. The confirmation is tested twice over: a table of single answers,
// each on a fresh dialog, and one dialog shown two times to see what it carries over. CloseOption
// is global state that outlives the dialog; in the cases here 1 is exit, 2 is minimise and -1 is
// ask again.
class AboutWindowTest : public WindowFixture {};

TEST_F(AboutWindowTest, ShowsTheVersionAndOpensBothLinks) {
    auto* about = Make<TAboutForm>();
    about->show();
    EXPECT_EQ(about->windowTitle(), "关于Plenko桌面提醒工具");
    EXPECT_EQ(about->size(), QSize(500, 280));
    EXPECT_EQ(about->findChild<QLabel*>("LabelVersion")->text(),
              "build " + Version(3) + " Release");
    EXPECT_FALSE(about->findChild<QLabel*>("LabelVersion1")->isVisible());

    QTest::mouseClick(about->findChild<QLabel*>("LabelVersion2"), Qt::LeftButton);
    QTest::mouseClick(about->findChild<QLabel*>("LabelVersion3"), Qt::LeftButton);
    // Comparing the whole vector also fixes the count and the order: a click that opened nothing,
    // or opened its page twice, fails here.
    EXPECT_EQ(opened, (std::vector<std::string>{web::ProductWebsite(), web::SourceCodePage()}));
}

TEST_F(AboutWindowTest, HoverColoursComeBackExactly) {
    auto* about = Make<TAboutForm>();
    about->show();
    for (const char* name : {"LabelVersion2", "LabelVersion3"}) {
        QLabel* link = about->findChild<QLabel*>(name);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // sendEvent delivers before it returns, so the palette can be read on the next line,
        // wherever the real pointer is.
        QApplication::sendEvent(link, &enter);
        EXPECT_EQ(link->palette().color(QPalette::Window), QColor(0x3E, 0x95, 0xE6)) << name;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        EXPECT_EQ(link->palette().color(QPalette::Window), QColor(0x51, 0xA2, 0xEE)) << name;
    }
}

struct ConfirmCase {
    const char* name;
    bool chooseMinimise;
    bool untickDontAsk;
    bool escape;  // closes the dialog instead of confirming
    int result;
    int stored;
};

class CloseConfirmTest : public WindowFixture, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(CloseConfirmTest, StoresTheAnswerOnlyWhenConfirmed) {
    const ConfirmCase& c = GetParam();
    // A confirmation in these cases stores 1, 2 or -1, so a 0 found afterwards shows that nothing
    // was written.
    plenko::User.CloseOption = 0;
    auto* dialog = Make<TCloseConfirmForm>();
    dialog->show();
    if (c.chooseMinimise) dialog->findChild<QRadioButton*>("RadioButton2")->click();
    // The box starts ticked, so one click clears it.
    if (c.untickDontAsk) dialog->findChild<QCheckBox*>("CheckBox1")->click();
    if (c.escape)
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), c.result);
    EXPECT_EQ(plenko::User.CloseOption, c.stored);
}

// In MinimiseAskAgain the result is 2 for this closing, yet -1 is stored so the question comes
// back. Escape also gives 2, although the exit choice is still selected, and leaves the 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseConfirmTest,
    ::testing::Values(ConfirmCase{"ConfirmAtOnceExits", false, false, false, 1, 1},
                      ConfirmCase{"MinimiseRemembered", true, false, false, 2, 2},
                      ConfirmCase{"MinimiseAskAgain", true, true, false, 2, -1},
                      ConfirmCase{"ExitAskAgain", false, true, false, 1, -1},
                      ConfirmCase{"EscapeMinimisesStoresNothing", false, false, true, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

using CloseConfirmStateTest = WindowFixture;

TEST_F(CloseConfirmStateTest, KeepsItsStateBetweenDisplays) {
    auto* dialog = Make<TCloseConfirmForm>();
    EXPECT_EQ(dialog->windowTitle(), "请选择");
    EXPECT_EQ(dialog->SelectedOption, 1);
    dialog->show();
    dialog->findChild<QRadioButton*>("RadioButton2")->click();
    dialog->findChild<QCheckBox*>("CheckBox1")->click();
    QTest::keyClick(dialog, Qt::Key_Return);  // the default button
    EXPECT_EQ(dialog->result(), 2);

    dialog->show();
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("RadioButton2")->isChecked());
    EXPECT_FALSE(dialog->findChild<QCheckBox*>("CheckBox1")->isChecked());
    // Nothing is chosen in this second showing: a dialog that reset itself would give 1 here and
    // store 1.
    QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), 2);
    EXPECT_EQ(plenko::User.CloseOption, -1);
}

}  // namespace
