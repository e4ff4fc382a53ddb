// The grids make their cells' texts when they draw them; those texts are still the ones the list
// was shown with.
#include <gtest/gtest.h>

#include "ui/mainform/MainWindowFixture.h"

using namespace mainformtest;

namespace {

TEST_F(MainWindowTest, StatusWordsKeepTheLanguageTheListCameIn) {
    plenko::User.Lang = "zh_cn";
    auto result =
        MakeResult(plenko::btTask,
                   plenko::Json::array({{{"id", "7"}, {"name", "demo"}, {"status", "doing"}}}));
    main->ShowTabData(result.get(), plenko::btTask);
    QTableView* grid = main->Grid(plenko::btTask);
    ASSERT_EQ(Cell(grid, 0, 2), "进行中");

    plenko::User.Lang = "en";  // until the lists load again after a language switch
    EXPECT_EQ(Cell(grid, 0, 2), "进行中");

    auto again =
        MakeResult(plenko::btTask,
                   plenko::Json::array({{{"id", "7"}, {"name", "demo"}, {"status", "doing"}}}));
    main->ShowTabData(again.get(), plenko::btTask);
    EXPECT_EQ(Cell(grid, 0, 2), "Doing");
}

}  // namespace
