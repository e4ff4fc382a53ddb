// Where a window goes inside a work area, frame included.
#include <gtest/gtest.h>

#include "ui/widgets/ScreenFit.h"

namespace {

// Runs widgets::FitInside over a table of windows and expects the whole frame inside the work
// area, except where the minimum size is too tall for it.
TEST(FitInsideTest, ShrinksAndMovesAsLittleAsItTakes) {
    const QRect work(0, 0, 1024, 574);  // a task bar of 26 at the bottom
    const QMargins frame(5, 24, 5, 5);
    struct Case {
        const char* name;
        QPoint place;
        QSize size;
        QSize minimum;
        QPoint placed;
        QSize sized;
    };
    // Places are the frame's corner; sizes leave the frame out. Too tall: 574 - 24 - 5 leaves 545.
    // Off the right: the frame measures 275 by 193, so it lands at 1024 - 275 = 749 and 574 - 193
    // = 381.
    const std::vector<Case> cases = {
        {"inside already", {100, 50}, {350, 400}, {350, 168}, {100, 50}, {350, 400}},
        {"too tall, title bar above the screen",
         {337, -53},
         {350, 680},
         {350, 168},
         {337, 0},
         {350, 545}},
        {"off the right and below the bottom",
         {900, 500},
         {265, 164},
         {265, 164},
         {749, 381},
         {265, 164}},
        {"off the left", {-40, 100}, {285, 555}, {285, 555}, {0, 0}, {285, 555}},
        {"cannot shrink enough: the title bar stays inside",
         {200, 300},
         {350, 680},
         {350, 600},
         {200, 0},
         {350, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const widgets::Fitted fitted = widgets::FitInside(c.place, c.size, frame, c.minimum, work);
        EXPECT_EQ(fitted.place, c.placed);
        EXPECT_EQ(fitted.size, c.sized);
    }
}

}  // namespace
