// Window states as the X server and icewm hold them: which windows the task bar lists, which
// window a dialog belongs to, and the popup that slides up by itself above other windows.
#include <gmock/gmock.h>

#include <QAction>
#include <QBackingStore>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <sstream>

#include "support/desktop/DesktopFixture.h"
#include "ui/AppWindows.h"
#include "ui/widgets/X11WindowState.h"

using namespace desktoptest;
using testing::IsSupersetOf;
using namespace std::chrono_literals;

namespace {

xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

const std::string kSkipTaskbar = "_NET_WM_STATE_SKIP_TASKBAR";
const std::string kSkipPager = "_NET_WM_STATE_SKIP_PAGER";

std::string Joined(const std::vector<int>& values) {
    std::ostringstream out;
    for (int value : values) out << value << ' ';
    return out.str();
}

class WindowStatesTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        windows = std::make_unique<AppWindows>();
    }
    void TearDown() override {
        windows.reset();
        DesktopTest::TearDown();
    }

    std::unique_ptr<AppWindows> windows;
};

TEST_F(WindowStatesTest, LoginWindowStaysOutOfTaskBarAndPagerOnEveryShow) {
    TLoginForm& login = windows->login;
    const xcb_window_t id = XId(&login);
    for (const char* show : {"first show", "shown again after signing out"}) {
        SCOPED_TRACE(show);
        ShowManaged(&login);
        WaitForStates(id, {kSkipTaskbar, kSkipPager});
        EXPECT_THAT(probe.NetWmState(id), IsSupersetOf({kSkipTaskbar, kSkipPager}));
        EXPECT_FALSE(probe.InTaskBar(id));
        login.hide();
        ASSERT_TRUE(WaitUntil([&] { return !probe.Managed(id); }, kPatience));
    }
}

// A hidden window hands its backing store back; the X server must be asked for nothing absurd
// on the way (a store of an invalid size breaks the program's X connection), and the window
// draws whole again on its next show.
// What Qt's X11 platform warns of while it lives.
class XcbWarnings {
public:
    XcbWarnings() : previous_(qInstallMessageHandler(Record)) { current_ = this; }
    ~XcbWarnings() {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    XcbWarnings(const XcbWarnings&) = delete;
    XcbWarnings& operator=(const XcbWarnings&) = delete;
    const std::vector<std::string>& Seen() const { return seen_; }

private:
    static void Record(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (current_ && context.category &&
            std::string(context.category).rfind("qt.qpa.xcb", 0) == 0)
            current_->seen_.push_back(message.toStdString());
    }
    static inline XcbWarnings* current_ = nullptr;
    QtMessageHandler previous_;
    std::vector<std::string> seen_;
};

TEST_F(WindowStatesTest, HiddenWindowGivesBackItsStoreAndDrawsWhenShownAgain) {
    XcbWarnings warnings;
    TLoginForm& login = windows->login;
    for (const char* show : {"first show", "shown again"}) {
        SCOPED_TRACE(show);
        ShowManaged(&login);
        ASSERT_TRUE(WaitUntil(
            [&] { return login.backingStore() && login.backingStore()->size() == login.size(); },
            kPatience));
        login.hide();
        ASSERT_TRUE(WaitUntil(
            [&] {
                const QSize held = login.backingStore() ? login.backingStore()->size() : QSize();
                return held.isValid() && held.isEmpty();
            },
            kPatience));
        QCoreApplication::processEvents();
        ASSERT_FALSE(xcb_connection_has_error(X11Connection())) << "the X connection broke";
    }
    ShowManaged(&login);
    EXPECT_TRUE(WaitUntil([&] { return login.backingStore()->size() == login.size(); }, kPatience));
    EXPECT_THAT(warnings.Seen(), testing::IsEmpty());
}

TEST_F(WindowStatesTest, WindowAlreadyOnScreenLeavesTheTaskBar) {
    // As when the login window comes back from being minimised: the manager already holds it.
    QWidget window;
    window.setWindowTitle("demo window");
    window.resize(200, 100);
    ShowManaged(&window);
    const xcb_window_t id = XId(&window);
    ASSERT_TRUE(probe.InTaskBar(id));
    x11state::KeepOutOfTaskbar(&window);
    EXPECT_TRUE(WaitForStates(id, {kSkipTaskbar, kSkipPager}, kPatience))
        << testing::PrintToString(probe.NetWmState(id));
    EXPECT_FALSE(probe.InTaskBar(id));
}

struct DialogSeen {
    bool shown = false;
    xcb_window_t transientFor = XCB_WINDOW_NONE;
    bool inTaskBar = true;
    std::vector<std::string> states;
};

TEST_F(WindowStatesTest, DialogsBelongToTheWindowThatOpensThem) {
    TLoginForm& login = windows->login;
    TMainForm& main = windows->main;
    ShowManaged(&login);
    ShowManaged(&main);
    auto* aboutItem = main.findChild<QAction*>("MenuItemAbout");
    ASSERT_NE(aboutItem, nullptr);

    struct Case {
        const char* name;
        QWidget* opener;
        QDialog* dialog;
        std::function<void()> open;  // returns when the modal display has ended
    };
    const std::vector<Case> cases = {
        {"about from the login window", &login, &windows->about,
         [&] { QTest::mouseClick(login.findChild<QWidget*>("LabelBtnAbout"), Qt::LeftButton); }},
        {"about from the main window", &main, &windows->about, [&] { aboutItem->trigger(); }},
        {"close confirmation from the main window", &main, &windows->closeConfirm,
         [&] {
             plenko::User.CloseOption = -1;
             main.close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looks at the dialog on the server while it is shown modally, then closes it as its
        // title-bar button does.
        DialogSeen seen;
        QElapsedTimer clock;
        clock.start();
        qint64 managedAt = -1;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const bool late = clock.elapsed() > kPatience.count();
            if (!c.dialog->isVisible()) {
                if (late) poll.stop();
                return;
            }
            const xcb_window_t id = XId(c.dialog);
            if (managedAt < 0 && probe.Managed(id)) managedAt = clock.elapsed();
            const bool settled = managedAt >= 0 && (probe.HasState(id, kSkipTaskbar) ||
                                                    clock.elapsed() - managedAt > 3000);
            if (!settled && !late) return;
            poll.stop();
            seen = {true, probe.TransientFor(id), probe.InTaskBar(id), probe.NetWmState(id)};
            c.dialog->reject();
        });
        poll.start();
        c.open();
        poll.stop();
        ASSERT_TRUE(seen.shown) << "the dialog was not shown modally";
        EXPECT_EQ(seen.transientFor, XId(c.opener));
        EXPECT_FALSE(seen.inTaskBar) << testing::PrintToString(seen.states);
    }
}

std::unique_ptr<plenko::TDataResult> NewBugs(int count) {
    auto result = std::make_unique<plenko::TDataResult>();
    result->Success = true;
    result->Type = plenko::btBug;
    result->Data = std::make_unique<plenko::TListData>();
    result->Data->HasList = true;
    for (int i = 1; i <= count; ++i) {
        plenko::TListRow bug;
        bug.Id = std::to_string(i);
        bug.Title = "demo bug";
        bug.New = true;
        result->Data->Rows.push_back(bug);
    }
    return result;
}

class PopWindowOnX11Test : public WindowStatesTest {
protected:
    // Shows the popup as the main window does and waits until it is on the server.
    xcb_window_t ShowPopup() {
        auto result = NewBugs(2);
        pop().NewItemsResult = result.get();
        pop().show();
        pop().NewItemsResult = nullptr;
        const xcb_window_t id = XId(&pop());
        EXPECT_TRUE(WaitUntil([&] { return probe.Viewable(id); }, kPatience));
        return id;
    }
    int FinalTop() {
        const XRect work = probe.WorkArea();
        return work.y + work.height - pop().height();
    }
    TPopWindow& pop() { return windows->pop; }
};

TEST_F(PopWindowOnX11Test, SlidesUpByItselfWithoutTaskBarEntry) {
    const xcb_window_t id = ShowPopup();
    EXPECT_TRUE(probe.OverrideRedirect(id));
    EXPECT_FALSE(probe.Managed(id));

    // Where the server has the popup, sampled while the event loop runs its steps.
    std::vector<int> tops;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kPatience.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int top = probe.RootGeometry(id).y;
        if (tops.empty() || tops.back() != top) tops.push_back(top);
        if (top == FinalTop() && clock.elapsed() > 1000) break;
    }
    EXPECT_GE(tops.size(), 4u) << Joined(tops);
    EXPECT_TRUE(std::is_sorted(tops.rbegin(), tops.rend())) << "not rising: " << Joined(tops);
    EXPECT_EQ(tops.back(), FinalTop()) << Joined(tops);
    const XRect place = probe.RootGeometry(id);
    const XRect work = probe.WorkArea();
    EXPECT_EQ(place.x + place.width, work.x + work.width);
    EXPECT_FALSE(probe.Managed(id));
}

TEST_F(PopWindowOnX11Test, ComesBackAboveAWindowRaisedWhileItSlides) {
    const xcb_window_t id = ShowPopup();
    const XRect work = probe.WorkArea();
    const XRect screen = probe.RootGeometry(probe.Root());
    // Another program's window over the popup's whole path, raised again before every step.
    const int otherTop = work.y + work.height - 2 * pop().height();
    const xcb_window_t other =
        probe.MapOtherWindow({work.x + work.width - 2 * pop().width(), otherTop, 2 * pop().width(),
                              screen.y + screen.height - otherTop});
    int steps = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kPatience.count()) {
        const int top = probe.RootGeometry(id).y;
        if (top == FinalTop()) break;
        probe.RaiseToTop(other);
        ASSERT_TRUE(probe.Above(other, id));
        ASSERT_TRUE(WaitUntil([&] { return probe.RootGeometry(id).y != top; }, kPatience));
        // The step's move and raise come in one go; give the server a moment for both.
        EXPECT_TRUE(WaitUntil([&] { return probe.Above(id, other); }, 1000ms))
            << "covered after the step to " << probe.RootGeometry(id).y;
        if (!probe.Above(id, other)) break;
        ++steps;
    }
    EXPECT_GE(steps, 3);
    probe.Destroy(other);
}

// The popup rises under a pointer that rests: the server tells the window that the pointer
// entered, and nothing more while the title moves on past it.
TEST_F(PopWindowOnX11Test, TitleColourFollowsAPointerThatRests) {
    const QColor rest(20, 91, 204), hover(50, 128, 252);
    auto* title = pop().findChild<QLabel*>("Label1");
    ASSERT_NE(title, nullptr);
    const auto colour = [&] {
        return title->palette().color(QPalette::Active, QPalette::WindowText);
    };
    const XRect work = probe.WorkArea();
    struct Case {
        const char* name;
        int belowFinalTop;  // where the pointer rests
        bool passes;        // the title rises past it
        QColor colour;      // of the title once the popup has stopped
    };
    const std::vector<Case> cases = {
        {"under where the title stops", 15, false, hover},
        {"under where the list stops, which the title rose past", 100, true, rest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe.WarpPointer(work.x + work.width - pop().width() + 40, FinalTop() + c.belowFinalTop);
        const xcb_window_t id = ShowPopup();
        bool hovered = false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kPatience.count() && probe.RootGeometry(id).y != FinalTop()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            hovered = hovered || colour() == hover;
        }
        ASSERT_EQ(probe.RootGeometry(id).y, FinalTop());
        QTest::qWait(300);
        if (c.passes) {
            EXPECT_TRUE(hovered) << "the title never showed the pointer over it";
        }
        EXPECT_EQ(colour(), c.colour) << colour().name().toStdString();
        pop().Dismiss();
        ASSERT_TRUE(WaitUntil([&] { return !probe.Viewable(id); }, kPatience));
        EXPECT_EQ(colour(), rest) << "hidden with the hover colour";
    }
}

}  // namespace
