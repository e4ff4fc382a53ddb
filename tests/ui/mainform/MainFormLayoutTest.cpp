// What the main window shows and where: the filter bars in every language, the grids' columns,
// rows and hints, and the contents of its two menus.
#include <gmock/gmock.h>

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <chrono>

#include "support/Wait.h"
#include "ui/look/Look.h"
#include "ui/mainform/ServerFixture.h"

using namespace mainformtest;
using namespace std::chrono_literals;
using plenko::BrowseType;

namespace {

// Checks the laid-out main window by clicking and hovering as a user would, then reading back
// geometry, captions and object names. The tests about lists go through ShowSignedIn and call
// WaitForLoad after each click on a tab or filter, because rows and messages are settled only
// then. One index t picks the tab label, the filter bar, the grid case and the BrowseType, so all
// these tables must keep the order of that enum. The menu tests run on the plain MainWindowTest
// fixture and hand their expected rows to ExpectMenu.
const char* const kTabLabels[] = {"LabelTab1", "LabelTab2", "LabelTab3", "LabelTab4"};
// Read with the same index as kTabLabels up to kBrowseTypeCount, so a new browse type needs an
// entry in both.
const char* const kFilterBars[] = {"PanelMenuTodo", "PanelMenuTask", "PanelMenuBug",
                                   "PanelMenuStory"};

// The catalogues of the source tree, as the installed program finds them beside itself.
class LanguagesTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        UseSourceCatalogues();
    }
};

// Caption widths change with the language, so all four links of each bar are measured again after
// every switch.
TEST_F(LanguagesTest, EveryFilterLinkIsWholeAndClickableInEveryLanguage) {
    ShowSignedIn();
    for (const char* code : {"zh_cn", "zh_tw", "en"}) {
        SCOPED_TRACE(code);
        main->ApplyLanguage(code);
        WaitForLoad();
        for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
            const auto tab = static_cast<BrowseType>(t);
            SCOPED_TRACE(kFilterBars[t]);
            Click(Label(kTabLabels[t]));
            WaitForLoad();
            ASSERT_EQ(main->CurrentTab(), tab);
            // A failed load puts up the message panel; stopping here with its text names the cause
            // before the layout checks fail on it.
            ASSERT_FALSE(MessageShown()) << Message();

            auto* bar = Find<QWidget>(kFilterBars[t]);
            // Direct children only, so that a label nested deeper in the bar would not upset the
            // count of four.
            const auto links = bar->findChildren<ClickableLabel*>(Qt::FindDirectChildrenOnly);
            ASSERT_EQ(links.size(), 4);
            for (ClickableLabel* link : links) {
                SCOPED_TRACE(link->objectName().toStdString() + " " + link->text().toStdString());
                EXPECT_TRUE(link->isVisible());
                EXPECT_TRUE(bar->rect().contains(link->geometry()))
                    << link->geometry().x() << "+" << link->width();
                // Lying inside the bar is not enough, since the bar itself could reach past the
                // window's edge. mapTo turns the link's corner into window coordinates for the
                // second check.
                const QRect inWindow(link->mapTo(main.get(), QPoint(0, 0)), link->size());
                EXPECT_TRUE(main->rect().contains(inWindow)) << inWindow.right();
                // A label cuts off text that is too wide without changing its geometry, so only
                // measuring the caption reveals it.
                EXPECT_LE(QFontMetrics(link->font()).horizontalAdvance(link->text()),
                          link->contentsRect().width());
                for (ClickableLabel* other : links) {
                    if (other != link) {
                        EXPECT_FALSE(link->geometry().intersects(other->geometry()));
                    }
                }
            }
            // In reverse, so that every click changes the filter.
            for (auto it = links.rbegin(); it != links.rend(); ++it) {
                ClickableLabel* link = *it;
                SCOPED_TRACE(link->objectName().toStdString());
                Click(link);
                WaitForLoad();
                // The link's tag property is its index into BrowseSubTypes, which ties the clicked
                // label to the filter the tab now reports.
                EXPECT_EQ(main->TabSubType(tab),
                          plenko::BrowseSubTypes[link->property("tag").toInt()]);
                EXPECT_EQ(look::TextColour(link), look::kHeaderBlue);
            }
        }
    }
}

// Rests the pointer on a point and waits for the tooltip the window system's hover brings.
bool HoverShowsTooltip(QWidget* widget, QPoint at, std::chrono::milliseconds limit) {
    // Only visibility is polled below, so a tip left from the previous widget would count as this
    // one's.
    QToolTip::hideText();
    QTest::qWait(50);
    MovePointerTo(widget, at);
    // Returns as soon as a tip shows; only a missing one costs the whole limit.
    return testsupport::WaitUntil([] { return QToolTip::isVisible(); }, limit);
}

// One row per entry, separators included, in screen order.
struct MenuRow {
    const char* name;
    const char* caption;  // nullptr: a separator
    // Rows that leave this out expect no icon, and ExpectMenu fails if the action has one.
    bool icon = false;
};

// The size is asserted first, so the loop cannot index past either list. ASSERT leaves only this
// helper, not the calling test, which carries on after a mismatch.
void ExpectMenu(const QMenu* menu, const std::vector<MenuRow>& rows) {
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(rows.size()))
        << menu->objectName().toStdString();
    for (size_t i = 0; i < rows.size(); ++i) {
        const QAction* action = actions[static_cast<qsizetype>(i)];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(action->objectName().toStdString(), rows[i].name);
        EXPECT_EQ(action->isSeparator(), rows[i].caption == nullptr);
        if (rows[i].caption) {
            EXPECT_EQ(action->text().toStdString(), rows[i].caption);
        }
        EXPECT_EQ(!action->icon().isNull(), rows[i].icon);
        EXPECT_TRUE(action->isVisible());
    }
}

TEST_F(ServerTest, GridsKeepColumnsRowHeightAndCellHints) {
    struct Case {
        const char* grid;
        bool hints;
    };
    // In BrowseType order; the comparison with main->Grid(t) below catches a row out of place.
    const Case cases[] = {
        {"StringGridTodo", false},
        {"StringGridTask", true},
        {"StringGridBug", true},
        {"StringGridStory", true},
    };
    ShowSignedIn();
    for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
        const Case& c = cases[t];
        SCOPED_TRACE(c.grid);
        Click(Label(kTabLabels[t]));
        WaitForLoad();
        auto* grid = Find<QTableView>(c.grid);
        ASSERT_EQ(grid, main->Grid(static_cast<BrowseType>(t)));
        // The cell checked below sits in row 1, so a single row would not do.
        ASSERT_GT(grid->model()->rowCount(), 1);
        EXPECT_EQ(grid->model()->columnCount(), 3);
        EXPECT_EQ(grid->columnWidth(0), 50);
        EXPECT_EQ(grid->columnWidth(2), 60);
        // 240 without a scroll bar; beside one, the title gives up the room the bar takes.
        const int scrollBar =
            grid->verticalScrollBar()->isVisible() ? grid->verticalScrollBar()->width() : 0;
        // 50 + 240 + 60 fills the grid's width of 350. With a scroll bar 14 wide the title column
        // would be 226.
        EXPECT_EQ(grid->columnWidth(1), 240 - scrollBar);
        EXPECT_EQ(grid->rowHeight(0), 38);
        const QModelIndex cell = grid->model()->index(1, 1);
        // Row 1 starts where row 0 ends, which also shows that the list is not scrolled.
        EXPECT_EQ(grid->visualRect(cell).top(), 38);
        EXPECT_FALSE(grid->horizontalHeader()->isVisible());
        EXPECT_FALSE(grid->verticalHeader()->isVisible());
        EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // In the parent's coordinates. A window 680 high would leave the grid 570.
        EXPECT_EQ(grid->geometry(), QRect(0, 40, 350, main->height() - 40 - 40 - 30));

        const QRect title = grid->visualRect(cell);
        // An expected tip ends the wait early, so 3000 ms is just slack for a slow machine. A tip
        // that must not come takes the full 1500 ms, which has to stay above the style's tooltip
        // delay or the check would prove nothing.
        const bool shown =
            HoverShowsTooltip(grid->viewport(), title.center(), c.hints ? 3000ms : 1500ms);
        EXPECT_EQ(shown, c.hints);
        if (shown) {
            EXPECT_EQ(QToolTip::text(), cell.data().toString());
        }
    }
    QToolTip::hideText();
}

TEST_F(MainWindowTest, TrayMenuHoldsItsItemsWithOpenAsBoldDefault) {
    const std::vector<MenuRow> rows = {
        {"MenuItemOpen", "打开"},
        {"MenuItemSyncAll", "立即同步"},
        {"MenuItemOpenWebsite", "访问网站"},
        {"MenuItemAutostart", "开机启动"},
        {"MenuItemDesktopNotify", "桌面通知"},
        {"MenuItem2", nullptr},
        {"MenuItemLogout", "注销"},
        {"MenuItemExit", "退出"},
    };
    // Taken from the tray icon rather than found by name, so the test also proves that the menu is
    // attached to it.
    QMenu* menu = main->findChild<QSystemTrayIcon*>("TrayIconMain")->contextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "PopupMenuMain");
    ExpectMenu(menu, rows);
    ASSERT_NE(menu->defaultAction(), nullptr);
    EXPECT_EQ(menu->defaultAction()->objectName(), "MenuItemOpen");
    // Compares both ways: the default action must be bold and no other entry may be.
    for (const QAction* action : menu->actions()) {
        EXPECT_EQ(action->font().bold(), action == menu->defaultAction())
            << action->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, MenuIconOpensNavigationMenuWithLanguageSubmenu) {
    const std::vector<MenuRow> rows = {
        {"MenuItemSyncAll1", "立即同步", true},
        {"MenuItemOpenWebsite1", "访问网站", true},
        {"MenuItem3", nullptr},
        {"MenuItem4", "Language", true},
        {"MenuItemAutostart1", "开机启动"},
        {"MenuItemDesktopNotify1", "桌面通知"},
        {"MenuItemAbout", "关于"},
        {"MenuItem1", nullptr},
        {"MenuItemLogout1", "注销", true},
        {"MenuItemExit1", "退出", true},
    };
    struct LanguageRow {
        const char* name;
        const char* caption;
        const char* code;
        bool checked;
    };
    // The third column is matched against each item's hint property. Simplified Chinese is checked
    // because the window starts in that language.
    const std::vector<LanguageRow> languages = {
        {"MenuItem5", "简体中文", "zh_cn", true},
        {"MenuItem6", "繁體中文", "zh_tw", false},
        {"MenuItem7", "English", "en", false},
    };
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    auto* menu = Find<QMenu>("PopupMenuNav");
    EXPECT_FALSE(menu->isVisible());
    Click(Label("LabelMenuIcon"));
    // Read straight after the click, so the menu has to open without blocking the caller.
    EXPECT_TRUE(menu->isVisible());
    ExpectMenu(menu, rows);

    // Position 3 is MenuItem4 in the rows above; an entry added before it moves this index too.
    const QMenu* submenu = menu->actions()[3]->menu();
    ASSERT_NE(submenu, nullptr);
    const QList<QAction*> items = submenu->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(languages.size()));
    for (size_t i = 0; i < languages.size(); ++i) {
        const QAction* item = items[static_cast<qsizetype>(i)];
        SCOPED_TRACE(languages[i].name);
        EXPECT_EQ(item->objectName().toStdString(), languages[i].name);
        EXPECT_EQ(item->text().toStdString(), languages[i].caption);
        EXPECT_EQ(item->property("hint").toString().toStdString(), languages[i].code);
        EXPECT_TRUE(item->isCheckable());
        EXPECT_EQ(item->isChecked(), languages[i].checked);
        // One exclusive group shared by all the items is what keeps a single language checked at a
        // time.
        ASSERT_NE(item->actionGroup(), nullptr);
        EXPECT_TRUE(item->actionGroup()->isExclusive());
        EXPECT_EQ(item->actionGroup(), items[0]->actionGroup());
    }
    // An open popup grabs mouse and keyboard, so it is closed before the test ends.
    menu->hide();
}

}  // namespace
