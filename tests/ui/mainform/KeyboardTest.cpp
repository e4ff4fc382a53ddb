// The main window by keyboard alone: real key presses through the window system into the
// active window, reaching whatever widget holds the focus.
#include <gmock/gmock.h>

#include <QAccessible>
#include <QMenu>
#include <QTableView>

#include "ui/mainform/MainWindowFixture.h"

using namespace mainformtest;
using ::testing::HasSubstr;

namespace {

std::string FocusName() {
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName().toStdString() : "<none>";
}

class KeyboardTest : public MainWindowTest {
protected:
    // Shown as after a sign-in, its own first loads over (they fail at once), the todo list
    // holding three rows on the first of three pages, the message panel closed, and active.
    void SetUp() override {
        MainWindowTest::SetUp();
        main->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !main->IsLoading(); }, 10000));
        auto todos = MakeResult(plenko::btTodo, Items({31, 32, 33}), Page(1, 3, 3, 9));
        main->ShowTabData(todos.get(), plenko::btTodo);
        main->HideMessage();
        main->windowHandle()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }

    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(main->windowHandle(), static_cast<Qt::Key>(key), modifiers);
    }

    std::vector<std::string> TabWalk(size_t steps, bool backwards = false) {
        std::vector<std::string> got;
        for (size_t i = 0; i < steps; ++i) {
            Press(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            got.push_back(FocusName());
        }
        return got;
    }

    void WaitForLoads() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !main->IsLoading(); }));
    }

    // A load began: it still runs, or it has already failed against the closed port and put
    // its message up (the panel was closed before), which can happen within the key press.
    bool LoadBegan() const {
        return main->IsLoading() || main->findChild<QWidget*>("PanelMessage")->isVisible();
    }
};

// Reading order: the chosen tab, the message panel's links while it shows, the chosen filter,
// the grid, the pager's enabled links, the menu icon. Disabled and hidden links are skipped.
TEST_F(KeyboardTest, TabWalksTheWindowInReadingOrder) {
    Label("LabelTab1")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(TabWalk(6),
              (std::vector<std::string>{"LabelMenu1", "StringGridTodo", "LabelPagerTodoNext",
                                        "LabelPagerTodoLast", "LabelMenuIcon", "LabelTab1"}));
    EXPECT_EQ(TabWalk(2, true), (std::vector<std::string>{"LabelMenuIcon", "LabelPagerTodoLast"}));

    main->DisplayMessage("failed", "danger");
    Label("LabelTab1")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(TabWalk(4), (std::vector<std::string>{"LabelMessageClose", "LabelMenu18",
                                                    "LabelMenu19", "LabelMenu1"}));
    // Without the help row (another kind), its links are no stops; Escape closes the panel.
    main->DisplayMessage("busy", "warning");
    Label("LabelTab1")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(TabWalk(2), (std::vector<std::string>{"LabelMessageClose", "LabelMenu1"}));
    Press(Qt::Key_Escape);
    EXPECT_FALSE(Find<QWidget>("PanelMessage")->isVisible());
}

// Arrows move along the tab row and the filter bar without choosing; Space or Return chooses,
// exactly as a click: a new tab comes into view, a filter reloads its list.
TEST_F(KeyboardTest, ArrowsMoveInTabRowAndFilterBarAndSpaceOrReturnChooses) {
    Label("LabelTab1")->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    EXPECT_EQ(FocusName(), "LabelTab3");
    EXPECT_EQ(main->CurrentTab(), plenko::btTodo);
    Press(Qt::Key_Left);
    Press(Qt::Key_Left);
    Press(Qt::Key_Left);  // round to the last
    EXPECT_EQ(FocusName(), "LabelTab4");
    Press(Qt::Key_Space);
    EXPECT_EQ(main->CurrentTab(), plenko::btStory);
    EXPECT_TRUE(Find<QWidget>("PanelNavStory")->isVisible());
    WaitForLoads();
    main->HideMessage();

    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "LabelMenu13");
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    EXPECT_EQ(FocusName(), "LabelMenu15");
    EXPECT_EQ(main->TabSubType(plenko::btStory), plenko::assignedTo);
    Press(Qt::Key_Return);
    EXPECT_EQ(main->TabSubType(plenko::btStory), plenko::reviewedBy);
    EXPECT_TRUE(LoadBegan());
    WaitForLoads();
    main->HideMessage();  // the load failed
    // The chosen filter is now the bar's Tab stop.
    Label("LabelTab4")->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "LabelMenu15");
}

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp switch tabs from anywhere, each as a click
// on that tab: a tab loaded a moment ago only comes into view, one never loaded loads.
TEST_F(KeyboardTest, ControlKeysSwitchTabsAsAClickWould) {
    auto tasks = MakeResult(plenko::btTask, Items({41}));
    main->ShowTabData(tasks.get(), plenko::btTask);
    main->Grid(plenko::btTodo)->setFocus(Qt::TabFocusReason);

    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(main->CurrentTab(), plenko::btTask);
    EXPECT_FALSE(main->IsLoading());
    EXPECT_EQ(FocusName(), "StringGridTask");  // still in the list, now the one in view

    Press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(main->CurrentTab(), plenko::btBug);
    EXPECT_TRUE(LoadBegan());
    WaitForLoads();

    Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(main->CurrentTab(), plenko::btTask);
    Press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(main->CurrentTab(), plenko::btTodo);
    Press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(main->CurrentTab(), plenko::btStory);
    WaitForLoads();
}

// The arrows move the current row; Return, Ctrl+O and the menu act on it. A right click makes
// its row current, and a later arrow key moves on from there: Ctrl+O opens the row in view, not
// the one right-clicked before.
TEST_F(KeyboardTest, GridKeysActOnTheCurrentRow) {
    QTableView* grid = main->Grid(plenko::btTodo);
    auto* menu = Find<QMenu>("PopupMenuStringGrid");
    Label("LabelMenu1")->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Tab);
    ASSERT_EQ(FocusName(), "StringGridTodo");
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    Press(Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_THAT(opened.back(), HasSubstr("33"));

    ClickAt(grid->viewport(), QPoint(100, 38 + 5), Qt::RightButton);
    ASSERT_TRUE(menu->isVisible());
    menu->hide();
    EXPECT_EQ(grid->currentIndex().row(), 1);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    grid->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Up);
    Press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_THAT(opened.back(), HasSubstr("31"));

    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        grid->setFocus(Qt::TabFocusReason);
        Press(key, modifiers);
        EXPECT_TRUE(menu->isVisible()) << key;
        menu->hide();
    }
}

TEST_F(KeyboardTest, MenuIconOpensItsMenuByReturnSpaceOrAltF) {
    auto* menu = Find<QMenu>("PopupMenuNav");
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_Space, Qt::NoModifier},
          std::pair{Qt::Key_F, Qt::AltModifier}}) {
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        // Alt+F from anywhere; the other two on the icon itself.
        (key == Qt::Key_F ? static_cast<QWidget*>(main->Grid(plenko::btTodo))
                          : Label("LabelMenuIcon"))
            ->setFocus(Qt::TabFocusReason);
        Press(key, modifiers);
        ASSERT_TRUE(menu->isVisible()) << key;
        // Under the icon, since the mouse is not on it.
        const QWidget* icon = Label("LabelMenuIcon");
        EXPECT_EQ(menu->pos(), icon->mapToGlobal(QPoint(0, icon->height()))) << key;
        menu->hide();
    }
}

// Names for screen readers follow a language switch made in this window: the menu icon's, the
// tab row's and a grid's come from code, not from the catalogue's captions.
TEST_F(KeyboardTest, ScreenReaderNamesFollowTheLanguage) {
    UseSourceCatalogues();
    const auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).toStdString();
    };
    struct Case {
        const char* code;
        const char* menu;
        const char* tabs;
        const char* todos;
    };
    for (const Case& c :
         {Case{"en", "Menu", "Lists", "Todos"}, Case{"zh_tw", "選單", "列表", "待辦"},
          Case{"zh_cn", "菜单", "列表", "待办"}}) {
        main->ApplyLanguage(c.code);
        EXPECT_EQ(name(Label("LabelMenuIcon")), c.menu) << c.code;
        EXPECT_EQ(name(Find<QWidget>("PanelMenu")), c.tabs) << c.code;
        EXPECT_EQ(name(main->Grid(plenko::btTodo)), c.todos) << c.code;
    }
}

}  // namespace
