// On small screens (1024 x 600, and 1366 x 768 scaled by 125 %) every window opens wholly inside
// the work area, title bar and frame included, as the X server and icewm have it; the popup
// stops exactly in the work area's bottom-right corner.
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <sstream>

#include "support/desktop/DesktopFixture.h"
#include "ui/AppWindows.h"

using namespace desktoptest;

namespace {

std::string Text(const XRect& rect) {
    std::ostringstream out;
    out << rect.width << "x" << rect.height << "+" << rect.x << "+" << rect.y;
    return out.str();
}

bool Inside(const XRect& inner, const XRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

class ScreenFitTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        plenko::User.Url = "http://127.0.0.1:1";
        windows = std::make_unique<AppWindows>();
    }
    void TearDown() override {
        windows.reset();
        DesktopTest::TearDown();
    }

    // The window's frame as the manager has drawn it, once it has settled: the manager frames
    // a window after mapping it, and the program may adjust it once the frame is known.
    XRect SettledFrame(QWidget* window) {
        const xcb_window_t id = XId(window);
        XRect frame, last;
        QElapsedTimer still;
        still.start();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kPatience.count() && still.elapsed() < 500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            frame = probe.RootGeometry(probe.TopLevel(id));
            if (frame.x != last.x || frame.y != last.y || frame.width != last.width ||
                frame.height != last.height) {
                still.restart();
                last = frame;
            }
        }
        return frame;
    }

    void ExpectInsideWorkArea(QWidget* window, const char* name) {
        SCOPED_TRACE(name);
        const XRect frame = SettledFrame(window);
        const XRect client = probe.RootGeometry(XId(window));
        const XRect work = probe.WorkArea();
        EXPECT_GT(frame.height, client.height) << "no title bar: " << Text(frame);
        EXPECT_TRUE(Inside(frame, work)) << Text(frame) << " not inside " << Text(work);
    }

    std::unique_ptr<AppWindows> windows;
};

TEST_F(ScreenFitTest, EveryWindowOpensInsideTheWorkArea) {
    ShowManaged(&windows->login);
    ExpectInsideWorkArea(&windows->login, "login window");
    windows->login.hide();

    // As after a sign-in.
    ShowManaged(&windows->main);
    ExpectInsideWorkArea(&windows->main, "main window");
    EXPECT_GE(windows->main.height(), windows->main.minimumHeight());

    ShowManaged(&windows->about);
    ExpectInsideWorkArea(&windows->about, "about window");
    windows->about.hide();

    // The close confirmation, placed by the main window as it asks.
    plenko::User.CloseOption = 0;
    SetModalAnswerForTesting([&](QDialog* dialog) {
        ShowManaged(dialog);
        ExpectInsideWorkArea(dialog, "close confirmation");
        dialog->hide();
        return 2;  // minimise
    });
    windows->main.close();
}

TEST_F(ScreenFitTest, PopupStopsExactlyInTheWorkAreasCorner) {
    plenko::TDataResult result;
    result.Success = true;
    result.Type = plenko::btBug;
    result.Data = std::make_unique<plenko::TListData>();
    result.Data->HasList = true;
    plenko::TListRow bug;
    bug.Id = "7";
    bug.Title = "demo bug";
    bug.New = true;
    result.Data->Rows.push_back(bug);
    TPopWindow& pop = windows->pop;
    pop.NewItemsResult = &result;
    pop.show();
    pop.NewItemsResult = nullptr;

    const xcb_window_t id = XId(&pop);
    const XRect work = probe.WorkArea();
    const auto bottom = [&] {
        const XRect place = probe.RootGeometry(id);
        return place.y + place.height;
    };
    ASSERT_TRUE(WaitUntil([&] { return probe.Viewable(id) && bottom() <= work.y + work.height; },
                          kPatience))
        << Text(probe.RootGeometry(id)) << " never reached " << Text(work);
    QTest::qWait(300);  // it stays there
    const XRect place = probe.RootGeometry(id);
    EXPECT_EQ(place.x + place.width, work.x + work.width) << Text(place) << " in " << Text(work);
    EXPECT_EQ(place.y + place.height, work.y + work.height) << Text(place) << " in " << Text(work);
    pop.Dismiss();
}

}  // namespace
