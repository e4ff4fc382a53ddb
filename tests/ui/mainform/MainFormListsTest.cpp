// Grid rows, pager, message panel, tabs and filters, driven with hand-made results.
#include <gmock/gmock.h>

#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>

#include "ui/look/Look.h"
#include "ui/mainform/MainWindowFixture.h"

using namespace mainformtest;
using plenko::Json;
using StringsUnit::TextId;
using testing::HasSubstr;

namespace {

// Expected captions are looked up by id in the string table rather than typed out, so these tests
// check which text is chosen, not its wording.
QString Q(TextId id) {
    return QString::fromStdString(StringsUnit::Text(id));
}

// A name that is missing or just "-" gives way to the title, and "-" is what remains when neither
// can be used. Values of the wrong JSON type count as missing: the numeric id 16 shows as a bare
// "#", and the item 42, which is not even an object, still takes a row of its own.
TEST_F(MainWindowTest, RowsTakeIdTitleAndStatusWithDefaults) {
    struct Case {
        Json item;
        std::string id, title, statusCode;
    };
    const std::vector<Case> cases = {
        {{{"id", "12"}, {"name", "Fix login"}, {"status", "doing"}}, "#12", "Fix login", "doing"},
        {{{"id", "13"}, {"name", "-"}, {"title", "From title"}}, "#13", "From title", ""},
        {{{"id", "14"}, {"title", "Only title"}}, "#14", "Only title", ""},
        {{{"id", "15"}}, "#15", "-", ""},
        {{{"id", 16}, {"name", 7}, {"status", 3}}, "#", "-", ""},
        {Json(42), "#", "-", ""},
    };
    Json items = Json::array();
    for (const Case& c : cases) items.push_back(c.item);
    auto result = MakeResult(plenko::btBug, items);
    main->ShowTabData(result.get(), plenko::btBug);

    QTableView* grid = main->Grid(plenko::btBug);
    // Stops the test on a wrong count, because the loop below reads row i for case i and needs all
    // of them to exist.
    ASSERT_EQ(grid->model()->rowCount(), static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const int row = static_cast<int>(i);
        SCOPED_TRACE(cases[i].item.dump());
        EXPECT_EQ(Cell(grid, row, 0), cases[i].id);
        EXPECT_EQ(Cell(grid, row, 1), cases[i].title);
        // The third column holds the status name for this tab, not the raw code. A missing or
        // non-text status is looked up as the empty code.
        EXPECT_EQ(Cell(grid, row, 2), plenko::GetStatusName(plenko::btBug, cases[i].statusCode));
    }
    EXPECT_EQ(main->LastLoadTime(plenko::btBug), now);
    EXPECT_EQ(main->LastLoadTime(plenko::btTodo), 0);
}

// Three rows come first so that an empty list has something to clear. A model that appended, or
// that skipped empty lists, would still report 3 rows.
TEST_F(MainWindowTest, NewListReplacesRowsAndEmptyListShowsNoData) {
    auto three = MakeResult(plenko::btTask, Items({1, 2, 3}));
    main->ShowTabData(three.get(), plenko::btTask);
    auto none = MakeResult(plenko::btTask, Json::array());
    main->ShowTabData(none.get(), plenko::btTask);

    EXPECT_EQ(main->Grid(plenko::btTask)->model()->rowCount(), 0);
    // With no rows the information label stays in view and carries the "no data" text, while the
    // three links beside it are hidden rather than disabled.
    EXPECT_EQ(Find<QLabel>("LabelPagerTaskInfo")->text(), Q(TextId::rsnodatamessage));
    EXPECT_FALSE(Find<QLabel>("LabelPagerTaskInfo")->isHidden());
    for (const char* link : {"LabelPagerTaskPrev", "LabelPagerTaskNext", "LabelPagerTaskLast"}) {
        EXPECT_TRUE(Label(link)->isHidden()) << link;
    }
}

TEST_F(MainWindowTest, PagerShowsRangeAndEnablesLinks) {
    struct Case {
        plenko::PageRecord pager;
        QString info;
        bool prev, next, last;
        QString lastText;
        QString lastHint;
    };
    // Page takes the page number, page count, page size and total. The range runs from (page - 1)
    // * size + 1 to page * size, capped at the total: page 3 of 45 items at 20 a page gives 41 to
    // 45. The third link jumps to the last page until that page is reached, then turns into a jump
    // to the first. With a single page it reads "first page" but is disabled.
    const std::vector<Case> cases = {
        {Page(1, 3, 20, 45), "第 1 - 20 条，共 45 条", false, true, true, Q(TextId::rslastpage),
         "last"},
        {Page(2, 3, 20, 45), "第 21 - 40 条，共 45 条", true, true, true, Q(TextId::rslastpage),
         "last"},
        {Page(3, 3, 20, 45), "第 41 - 45 条，共 45 条", true, false, true, Q(TextId::rsfirstpage),
         "first"},
        {Page(1, 1, 20, 7), "第 1 - 7 条，共 7 条", false, false, false, Q(TextId::rsfirstpage),
         "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info.toStdString());
        // One item is enough for every case, since the text follows the pager record as long as
        // its total is not below the rows. The last argument says whether this is the first page,
        // which matters for spotting new items.
        auto result = MakeResult(plenko::btStory, Items({1}), c.pager, c.pager.PageID == 1);
        main->ShowTabData(result.get(), plenko::btStory);
        EXPECT_EQ(Find<QLabel>("LabelPagerStoryInfo")->text(), c.info);
        ClickableLabel* prev = Label("LabelPagerStoryPrev");
        ClickableLabel* next = Label("LabelPagerStoryNext");
        ClickableLabel* last = Label("LabelPagerStoryLast");
        for (ClickableLabel* link : {prev, next, last}) EXPECT_FALSE(link->isHidden());
        EXPECT_EQ(prev->isEnabled(), c.prev);
        EXPECT_EQ(next->isEnabled(), c.next);
        EXPECT_EQ(last->isEnabled(), c.last);
        EXPECT_EQ(prev->text(), Q(TextId::rsprevpage));
        EXPECT_EQ(next->text(), Q(TextId::rsnextpage));
        EXPECT_EQ(last->text(), c.lastText);
        // The hint has to switch together with the caption; checking both catches a link that
        // reads "first page" while still carrying "last".
        EXPECT_EQ(last->property("hint").toString(), c.lastHint);
        // Right-aligned in the order information, previous, next, jump.
        EXPECT_LT(Find<QLabel>("LabelPagerStoryInfo")->x(), prev->x());
        EXPECT_LT(prev->x(), next->x());
        EXPECT_LT(next->x(), last->x());
    }
}

// Totals in the billions fit: every label of the pager shows its whole text inside the tab.
TEST_F(MainWindowTest, PagerFitsTotalsInTheBillions) {
    main->show();
    // 2147483647 items at 20 a page make 107374183 pages, the last holding 7. The page before it
    // shows 2147483621 to 2147483640 of 2147483647, three ten-digit numbers in one line. In the
    // third record page times size is about 4.6e18, far beyond 32 bits. The ordinary record must
    // stay last, because the checks after the loop look at the pager it leaves behind.
    const std::vector<plenko::PageRecord> pagers = {
        Page(1, 107374183, 20, 2147483647), Page(107374182, 107374183, 20, 2147483647),
        Page(2147483647, 2147483647, 2147483647, 2147483647),
        Page(1, 3, 20, 45),  // back to an ordinary one
    };
    for (const plenko::PageRecord& pager : pagers) {
        auto result = MakeResult(plenko::btStory, Items({1}), pager, pager.PageID == 1);
        main->ShowTabData(result.get(), plenko::btStory);
        auto* info = Find<QLabel>("LabelPagerStoryInfo");
        SCOPED_TRACE(info->text().toStdString());
        // The label sits in the pager panel and the panel in the tab, so two steps up reach the
        // tab that limits the width.
        QWidget* tab = info->parentWidget()->parentWidget();
        for (QLabel* label : {info, static_cast<QLabel*>(Label("LabelPagerStoryPrev")),
                              static_cast<QLabel*>(Label("LabelPagerStoryNext")),
                              static_cast<QLabel*>(Label("LabelPagerStoryLast"))}) {
            // A label's own position is relative to its panel. Mapping it to the tab also counts
            // any move or resize of the panel itself.
            const QRect inTab(label->mapTo(tab, QPoint(0, 0)), label->size());
            EXPECT_GE(inTab.left(), 0) << label->objectName().toStdString();
            // QRect::right() is left + width - 1, so the last column inside the tab is width - 1.
            EXPECT_LE(inTab.right(), tab->width() - 1) << label->objectName().toStdString();
            // Measured with the label's current font, so text set in smaller type is judged at the
            // size it is drawn in.
            EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text()))
                << label->objectName().toStdString();
        }
    }
    // An ordinary pager keeps its place and size.
    EXPECT_EQ(Find<QWidget>("PanelPagerStory")->geometry().left(), 50);
    EXPECT_EQ(Find<QLabel>("LabelPagerStoryInfo")->font().pixelSize(), 13);
}

// A server that sends a negative total, or none, still shows rows: the text counts them.
TEST_F(MainWindowTest, PagerCountsTheRowsWhenTheTotalIsBelowThem) {
    struct Case {
        plenko::PageRecord pager;
        int rows;
        QString info;
    };
    // A total below the rows is raised to (page - 1) * size + rows. On page 2 with 3 rows that is
    // 20 + 3 = 23, so the text reads 21 to 23 of 23. With no rows and a negative total there is
    // nothing to count, and the "no data" text appears.
    const std::vector<Case> cases = {
        {Page(1, 1, 20, -5), 3, "第 1 - 3 条，共 3 条"},
        {Page(1, 1, 20, 0), 3, "第 1 - 3 条，共 3 条"},
        {Page(2, 2, 20, -1), 3, "第 21 - 23 条，共 23 条"},
        {Page(1, 1, 20, 7), 3, "第 1 - 7 条，共 7 条"},  // a total above the rows stands
        {Page(1, 1, 20, -5), 0, Q(TextId::rsnodatamessage)},
    };
    for (const Case& c : cases) {
        std::vector<int> ids;
        for (int id = 1; id <= c.rows; ++id) ids.push_back(id);
        auto result = MakeResult(plenko::btTask, Items(ids), c.pager, c.pager.PageID == 1);
        main->ShowTabData(result.get(), plenko::btTask);
        EXPECT_EQ(Find<QLabel>("LabelPagerTaskInfo")->text(), c.info);
        // A bad total must not hide the links by itself; they go when there are no rows.
        EXPECT_EQ(Label("LabelPagerTaskNext")->isHidden(), c.rows == 0) << c.info.toStdString();
    }
}

TEST_F(MainWindowTest, PagerLinkDisabledUnderThePointerLosesItsHoverColour) {
    main->show();
    // The hover checks depend on real pointer moves, so the window has to be on screen before the
    // pointer is placed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    // The first show starts a load, which the unreachable server ends at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->IsLoading(); }, 10000));
    ClickableLabel* next = Label("LabelPagerTodoNext");
    // Three pages in every call, so the page number alone sets the state of "next": enabled on 1
    // and 2, disabled on 3.
    auto show = [&](int page) {
        auto result = MakeResult(plenko::btTodo, Items({1}), Page(page, 3, 20, 45), page == 1);
        main->ShowTabData(result.get(), plenko::btTodo);
    };

    show(2);
    MovePointerTo(next, next->rect().center());
    // The link rests in kHoverBlue and turns kHeaderBlue under the pointer, the reverse of what
    // the constants' names suggest.
    ASSERT_EQ(look::TextColour(next), look::kHeaderBlue);
    show(3);  // the last page: "next" goes disabled with the pointer still on it
    ASSERT_FALSE(next->isEnabled());
    EXPECT_EQ(look::TextColour(next), look::kHoverBlue);
    // The pointer leaves while the link is disabled. When page 1 enables it again, the link must
    // come back in its resting colour and not in a hover colour remembered from before.
    MovePointerTo(Find<QLabel>("LabelPagerTodoInfo"), QPoint(2, 2));
    show(1);
    ASSERT_TRUE(next->isEnabled());
    EXPECT_EQ(look::TextColour(next), look::kHoverBlue);

    // A last round trip shows that hovering still works after the link has been disabled and
    // enabled.
    MovePointerTo(next, next->rect().center());
    EXPECT_EQ(look::TextColour(next), look::kHeaderBlue);
    MovePointerTo(Find<QLabel>("LabelPagerTodoInfo"), QPoint(2, 2));
    EXPECT_EQ(look::TextColour(next), look::kHoverBlue);
}

// No list is shown in this test, so these are the pager's starting values: no text, "next" already
// usable, and the hint of "previous" flagged as data.
TEST_F(MainWindowTest, PagerStartsEmptyWithOnlyPreviousDisabled) {
    EXPECT_TRUE(Find<QLabel>("LabelPagerTodoInfo")->text().isEmpty());
    EXPECT_FALSE(Label("LabelPagerTodoPrev")->isEnabled());
    EXPECT_TRUE(Label("LabelPagerTodoNext")->isEnabled());
    EXPECT_TRUE(Label("LabelPagerTodoPrev")->property("hintIsData").toBool());
    EXPECT_EQ(Label("LabelPagerTodoNext")->property("hint").toString(), "next");
}

// Failed results, successful ones without the list, missing results: nothing moves.
TEST_F(MainWindowTest, UnusableResultsLeaveGridPagerAndLoadTime) {
    auto good = MakeResult(plenko::btTodo, Items({1, 2}), Page(1, 3, 2, 6));
    main->ShowTabData(good.get(), plenko::btTodo);
    // Keeps the time of the good load, then moves the clock on by 30. Any later stamp would differ
    // from this value, so the comparison at the end can tell an untouched load time from a renewed
    // one.
    const double loaded = now;
    Advance(30);
    const QString info = Find<QLabel>("LabelPagerTodoInfo")->text();

    auto failed = std::make_unique<plenko::TDataResult>();
    failed->Success = false;
    failed->Message = "no connection";
    main->ShowTabData(failed.get(), plenko::btTodo);
    // The main window is not shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() asks whether the panel would be seen if the window were.
    EXPECT_TRUE(Find<QWidget>("PanelMessage")->isVisibleTo(main.get()));
    EXPECT_EQ(Find<QPlainTextEdit>("MemoMessager")->toPlainText(), "no connection");

    auto noList = MakeResult(plenko::btTodo, Items({9}));
    noList->Data = ReadData(plenko::btTodo, Json{{"tasks", Items({9})}});
    main->ShowTabData(noList.get(), plenko::btTodo);
    auto noData = MakeResult(plenko::btTodo, Items({9}));
    noData->Data.reset();
    main->ShowTabData(noData.get(), plenko::btTodo);
    main->ShowTabData(nullptr, plenko::btTodo);

    // A completion that brings a message but no result: the message is displayed, and the tab
    // named by the tag keeps its rows.
    worker::TRunWorkerCompletedEventArgs record;
    record.Tag = plenko::btTodo;
    record.Message = "work failed";
    main->LoadTabDataCompleted(record);
    EXPECT_EQ(Find<QPlainTextEdit>("MemoMessager")->toPlainText(), "work failed");

    QTableView* grid = main->Grid(plenko::btTodo);
    // Two rows are those of the first result. Item 9 from the later ones would show up here as a
    // single row.
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(Cell(grid, 1, 0), "#2");
    EXPECT_EQ(Find<QLabel>("LabelPagerTodoInfo")->text(), info);
    EXPECT_EQ(main->LastLoadTime(plenko::btTodo), loaded);
}

TEST_F(MainWindowTest, MessageKindsPickColoursAndHelpRow) {
    struct Case {
        const char* kind;
        QColor background, text;
        int height;
    };
    // Kinds are matched without regard to case, and an unknown one such as "fatal" falls back to
    // grey. Danger alone gets a height of 100, which makes room for the help row.
    const std::vector<Case> cases = {
        {"warning", QColor("#FFF4E5"), QColor("#E48600"), 70},
        {"Success", QColor("#E5FFE6"), QColor("#239F24"), 70},
        {"special", QColor("#F7E5FF"), QColor("#8957A1"), 70},
        {"INFO", QColor("#E5F9FF"), QColor("#39B3D7"), 70},
        {"important", QColor("#FFF3E5"), QColor("#81511C"), 70},
        {"DaNgEr", QColor("#FFE6E5"), QColor("#D2322D"), 100},
        {"fatal", QColor("#F1F1F1"), QColor("#333333"), 70},
    };
    QWidget* panel = Find<QWidget>("PanelMessage");
    auto* memo = Find<QPlainTextEdit>("MemoMessager");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        main->DisplayMessage(std::string("text ") + c.kind, c.kind);
        EXPECT_EQ(memo->toPlainText(), QString("text ") + c.kind);
        EXPECT_EQ(look::Background(panel), c.background);
        EXPECT_EQ(look::Background(memo), c.background);
        EXPECT_EQ(look::TextColour(memo), c.text);
        EXPECT_EQ(panel->geometry(), QRect(0, 40, 350, c.height));
        // The help row (y 77) lies inside the panel only at 100.
        EXPECT_EQ(panel->rect().contains(Label("LabelMenu18")->geometry()), c.height == 100);
    }
    QTest::mouseClick(Label("LabelMessageClose"), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisibleTo(main.get()));
}

TEST_F(MainWindowTest, HelpLinksOpenTheirPages) {
    // The links lie in the help row, which is inside the panel only for a danger message.
    main->DisplayMessage("x", "danger");
    QTest::mouseClick(Label("LabelMenu18"), Qt::LeftButton);
    QTest::mouseClick(Label("LabelMenu19"), Qt::LeftButton);
    // ElementsAre compares the whole list, so a page opened twice, in the wrong order or in
    // addition would fail.
    EXPECT_THAT(opened, testing::ElementsAre(web::HelpPermissionsPage(), web::HelpApiPage()));
}

TEST_F(MainWindowTest, LoadsBeforeSignInAreRefusedLoudlyOrQuietly) {
    QWidget* panel = Find<QWidget>("PanelMessage");
    QTest::mouseClick(Label("LabelTab1"), Qt::LeftButton);  // the current tab: a reload
    EXPECT_TRUE(panel->isVisibleTo(main.get()));
    EXPECT_EQ(Find<QPlainTextEdit>("MemoMessager")->toPlainText(), Q(TextId::rsnotreadymessage));
    // 100 is the height of a danger message, so the refusal comes with the help links.
    EXPECT_EQ(panel->height(), 100);

    main->TimerAutoSyncTimer();  // quiet: hides the message and says nothing
    EXPECT_FALSE(panel->isVisibleTo(main.get()));
    EXPECT_FALSE(main->IsLoading());
    // A refused load must not leave a worker behind; together with IsLoading() this shows that
    // none is running.
    EXPECT_EQ(worker::TBackgroundWorker::LiveWorkers(), 0);
}

TEST_F(MainWindowTest, TabClickSwitchesPanelAndLabelLook) {
    ClickableLabel* bugs = Label("LabelTab3");
    QTest::mouseClick(bugs, Qt::LeftButton);
    EXPECT_EQ(main->CurrentTab(), plenko::btBug);
    EXPECT_TRUE(Find<QWidget>("PanelNavBug")->isVisibleTo(main.get()));
    EXPECT_EQ(Find<QWidget>("PanelNavBug")->pos(), QPoint(0, 40));
    EXPECT_FALSE(Find<QWidget>("PanelNavTodo")->isVisibleTo(main.get()));
    // The current tab is pale blue with header-blue text, the others header blue with white text,
    // so a switch has to repaint both the tab entered and the tab left.
    EXPECT_EQ(look::Background(bugs), look::kPaleBlue);
    EXPECT_EQ(look::TextColour(bugs), look::kHeaderBlue);
    ClickableLabel* todos = Label("LabelTab1");
    EXPECT_EQ(look::Background(todos), look::kHeaderBlue);
    EXPECT_EQ(look::TextColour(todos), QColor(Qt::white));

    // Hover lights up other tabs only.
    emit todos->mouseEntered();
    EXPECT_EQ(look::Background(todos), look::kHoverBlue);
    emit todos->mouseLeft();
    EXPECT_EQ(look::Background(todos), look::kHeaderBlue);
    emit bugs->mouseEntered();
    EXPECT_EQ(look::Background(bugs), look::kPaleBlue);
}

TEST_F(MainWindowTest, FilterClickMovesHighlightInItsBarOnly) {
    ClickableLabel* finished = Label("LabelMenu7");  // tasks: "finishedBy" before "closedBy"
    QTest::mouseClick(finished, Qt::LeftButton);
    EXPECT_EQ(main->TabSubType(plenko::btTask), plenko::finishedBy);
    EXPECT_EQ(look::TextColour(finished), look::kHeaderBlue);
    // LabelMenu5 belongs to the same bar and must be grey once another filter there is chosen.
    // LabelMenu9, in the bugs bar, keeps its highlight.
    EXPECT_EQ(look::TextColour(Label("LabelMenu5")), look::kLinkGrey);
    EXPECT_EQ(look::TextColour(Label("LabelMenu9")), look::kHeaderBlue);  // bugs untouched
    EXPECT_EQ(main->TabSubType(plenko::btBug), plenko::assignedTo);
    EXPECT_LT(Label("LabelMenu7")->x(), Label("LabelMenu8")->x());

    // The signals are raised by hand, so no pointer or visible window is needed. An unselected
    // filter takes the hover colour, while the chosen one ignores the pointer.
    emit Label("LabelMenu8")->mouseEntered();
    EXPECT_EQ(look::TextColour(Label("LabelMenu8")), look::kLinkHover);
    emit finished->mouseEntered();
    EXPECT_EQ(look::TextColour(finished), look::kHeaderBlue);
}

TEST_F(MainWindowTest, RightClickSelectsRowUnderOrNearestAndOpensMenu) {
    auto result = MakeResult(plenko::btTodo, Items({31, 32, 33}));
    main->ShowTabData(result.get(), plenko::btTodo);
    main->show();
    QTableView* grid = main->Grid(plenko::btTodo);
    auto* menu = Find<QMenu>("PopupMenuStringGrid");

    struct Case {
        QPoint pos;
        int row;
    };
    // Rows are 38 pixels high and viewport positions start at the first row. So y 43 falls in row
    // 1, y 314 lies below the last row and goes to row 2, the nearest, and y 5 is row 0. That case
    // comes last because the menu command further down must open item 31.
    for (const Case& c : {Case{{100, 38 + 5}, 1}, Case{{100, 3 * 38 + 200}, 2}, Case{{5, 5}, 0}}) {
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, c.pos);
        EXPECT_EQ(grid->currentIndex().row(), c.row);
        EXPECT_EQ(main->SelectedObjectId(), "#" + std::to_string(31 + c.row));
        EXPECT_TRUE(menu->isVisible());
        // Closed again so that the next pass cannot mistake a menu left open for a new one.
        menu->hide();
    }
    main->MenuItemViewObjectClick();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_THAT(opened[0], HasSubstr("31"));

    auto empty = MakeResult(plenko::btTodo, Json::array());
    main->ShowTabData(empty.get(), plenko::btTodo);
    // With no rows there is no nearest one either, so the click opens no menu.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_FALSE(menu->isVisible());
}

// What a user's double click delivers: press, release, then the double click itself.
// (QTest::mouseDClick's sequence never reaches an item view's doubleClicked.)
void DoubleClick(QWidget* widget, QPoint at) {
    // An item view remembers the index that was pressed and reports a double click only on that
    // same index, so the press has to come first and at the same point.
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, {});
    // sendEvent handles the event before it returns, which is why an event on the stack will do
    // and callers can check the outcome at once.
    QApplication::sendEvent(widget, &event);
}

TEST_F(MainWindowTest, DoubleClickOpensSelectedItemAndIgnoresEmptyGrid) {
    main->show();
    QTableView* grid = main->Grid(plenko::btBug);
    // Brings the bug tab to the front, so that its grid is the one on screen for the double
    // clicks.
    QTest::mouseClick(Label("LabelTab3"), Qt::LeftButton);
    DoubleClick(grid->viewport(), QPoint(60, 10));
    // Also calls the handler directly, because a double click on an empty grid hits no row and may
    // never reach it.
    main->StringGridDblClick(grid);
    EXPECT_TRUE(opened.empty());

    auto result = MakeResult(plenko::btBug, Items({4711, 4712}));
    main->ShowTabData(result.get(), plenko::btBug);
    // y 48 lies in the second row, item 4712. Exactly one page must open, and its address has to
    // name both the kind and that id.
    DoubleClick(grid->viewport(), QPoint(60, 38 + 10));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_THAT(opened[0], HasSubstr("bug"));
    EXPECT_THAT(opened[0], HasSubstr("4712"));
}

}  // namespace
