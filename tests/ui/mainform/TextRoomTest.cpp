// Every text of every language is whole in its place: the status words of every list, also
// beside the grid's scroll bar, and the message panel's close link and help row, measured in
// the font each is drawn with against the room Qt's style gives it.
#include <gmock/gmock.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <map>
#include <string>
#include <vector>

#include "ui/mainform/MainWindowFixture.h"

using namespace mainformtest;

namespace {

// The status codes the server sends, per list.
const std::map<plenko::BrowseType, std::vector<const char*>> kStatusCodes = {
    {plenko::btTodo, {"wait", "doing", "done"}},
    {plenko::btTask, {"wait", "pause", "done", "doing", "closed", "cancel"}},
    {plenko::btBug, {"resolved", "closed", "active"}},
    {plenko::btStory, {"draft", "closed", "changed", "active"}},
};
constexpr int kStatusColumn = 2;
constexpr int kRows = 40;  // more than the grid shows: its scroll bar is in view

class TextRoomTest : public MainWindowTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        UseSourceCatalogues();
        main->ApplyLanguage(GetParam());
        main->show();
        QApplication::processEvents();
    }

    // The tab's grid in view, showing rows whose statuses go through every code in turn.
    QTableView* ShowStatuses(plenko::BrowseType tab, const std::vector<std::string>& codes) {
        plenko::Json items = plenko::Json::array();
        for (int i = 0; i < kRows; ++i) {
            items.push_back({{"id", std::to_string(i + 1)},
                             {"name", "item"},
                             {"status", codes[static_cast<size_t>(i) % codes.size()]}});
        }
        const std::string label = "LabelTab" + std::to_string(static_cast<int>(tab) + 1);
        main->ChangeTab(tab, Label(label.c_str()));
        auto result = MakeResult(tab, items);
        main->ShowTabData(result.get(), tab);
        // The grid lays its rows out on a timer, then shows its scroll bar on a queued call.
        QTest::qWait(50);
        return main->Grid(tab);
    }

    // Whether the cell's text is drawn whole: within the grid's visible area, and not longer
    // than the text room Qt's style leaves it in the cell.
    static ::testing::AssertionResult Whole(const QTableView* grid, const QModelIndex& cell) {
        const QString text = cell.data().toString();
        const QRect rect = grid->visualRect(cell);
        if (rect.right() >= grid->viewport()->width())
            return ::testing::AssertionFailure()
                   << '"' << text.toStdString() << "\" reaches x " << rect.right()
                   << ", past the visible width " << grid->viewport()->width();
        QStyleOptionViewItem option;
        option.initFrom(grid);
        option.rect = rect;
        option.font = grid->font();
        option.fontMetrics = QFontMetrics(grid->font());
        option.text = text;
        option.features = QStyleOptionViewItem::HasDisplay;
        option.index = cell;
        option.widget = grid;
        option.textElideMode = grid->textElideMode();
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        const QRect room =
            grid->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, grid);
        const int needed = QFontMetrics(grid->font()).horizontalAdvance(text);
        if (needed > room.width())
            return ::testing::AssertionFailure() << '"' << text.toStdString() << "\" needs "
                                                 << needed << " px, has " << room.width();
        return ::testing::AssertionSuccess();
    }

    // A label's text is drawn whole inside its panel when its contents hold it.
    static ::testing::AssertionResult Whole(const QLabel* label, const QWidget* panel) {
        const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
        if (needed > label->contentsRect().width())
            return ::testing::AssertionFailure()
                   << label->objectName().toStdString() << " \"" << label->text().toStdString()
                   << "\" needs " << needed << " px, has " << label->contentsRect().width();
        if (!panel->rect().contains(label->geometry()))
            return ::testing::AssertionFailure()
                   << label->objectName().toStdString() << " lies outside its panel";
        return ::testing::AssertionSuccess();
    }
};

TEST_P(TextRoomTest, EveryStatusWordIsWholeBesideTheScrollBar) {
    for (const auto& [tab, codes] : kStatusCodes) {
        SCOPED_TRACE(plenko::BrowseTypeListNames[tab]);
        QTableView* grid = ShowStatuses(tab, {codes.begin(), codes.end()});
        ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
        for (int row = 0; row < static_cast<int>(codes.size()); ++row) {
            const QModelIndex cell = grid->model()->index(row, kStatusColumn);
            EXPECT_TRUE(Whole(grid, cell));
        }
    }
}

// A status the program has no word for may be longer than any: it ends in an ellipsis, and
// its whole text is the tooltip, in the todo grid too, which shows no other hints.
TEST_P(TextRoomTest, StatusTooLongForItsColumnIsWholeInTheTooltip) {
    const std::string odd = "waiting-for-review";
    QTableView* grid = ShowStatuses(plenko::btTodo, {odd, "done"});
    const QModelIndex cut = grid->model()->index(0, kStatusColumn);
    ASSERT_FALSE(Whole(grid, cut));
    EXPECT_EQ(cut.data(Qt::ToolTipRole).toString().toStdString(), odd);
    EXPECT_FALSE(grid->model()->index(1, kStatusColumn).data(Qt::ToolTipRole).isValid());
}

TEST_P(TextRoomTest, MessagePanelCaptionsAreWholeAndApart) {
    auto* panel = Find<QWidget>("PanelMessage");
    auto* text = Find<QPlainTextEdit>("MemoMessager");
    auto* close = Find<QLabel>("LabelMessageClose");
    for (const char* kind : {"warning", "danger"}) {
        SCOPED_TRACE(kind);
        main->DisplayMessage("message", kind);
        QApplication::processEvents();
        ASSERT_TRUE(panel->isVisible());
        EXPECT_TRUE(Whole(close, panel));
        EXPECT_LT(text->geometry().right(), close->x()) << "the close link covers the text";
        if (std::string(kind) != "danger") continue;
        int right = -1;
        for (const char* name : {"LabelMenu17", "LabelMenu18", "LabelMenu19"}) {
            auto* link = Find<QLabel>(name);
            ASSERT_TRUE(link->isVisible()) << name;
            EXPECT_TRUE(Whole(link, panel));
            EXPECT_GT(link->x(), right) << name << " overlaps the one before";
            right = link->geometry().right();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextRoomTest, ::testing::Values("zh_cn", "zh_tw", "en"));

}  // namespace
