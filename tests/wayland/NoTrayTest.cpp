// Where no tray holds the program's icon (weston's desktop has none), a window put away is
// minimised by the compositor, off the screen with no task bar to bring it back from: the
// program must bring it back itself when a second start or a click on a notice asks.
#include <QDialog>
#include <QSystemTrayIcon>
#include <atomic>
#include <thread>

#include "app/SingleInstance.h"
#include "desktop/NotificationServiceDouble.h"
#include "support/DriveWindows.h"
#include "ui/CloseConfirmFormUnit.h"
#include "ui/widgets/DesktopNotifications.h"
#include "ui/widgets/ModalHook.h"
#include "wayland/AppOnWayland.h"

using namespace waylandtest;
using desktoptest::NotificationServiceDouble;

namespace {

// The two ways to put the window away: by closing it and answering the close question with
// minimise, or by minimising it directly from the title bar.
enum class PutAway { CloseChoosingMinimise, TitleBarMinimise };
enum class WayBack { SecondStart, NoticeClick };

// One row of the parameter table; the name also becomes the last part of the test's name, so it
// must be unique and hold only letters, digits or underscores.
struct NoTrayCase {
    const char* name;
    PutAway away;
    WayBack back;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of the raw bytes of the struct.
void PrintTo(const NoTrayCase& c, std::ostream* out) {
    *out << c.name;
}

class NoTrayTest : public AppOnWaylandTest, public ::testing::WithParamInterface<NoTrayCase> {
protected:
    // A first page of the bug list as the synchronisation brings it.
    void ShowBugs(const std::vector<int>& ids) {
        // The test calls this twice: ids {1, 2} first, then {3, 1, 2}, so that 3 is the one bug
        // the second page adds.
        plenko::TDataResult result = testsupport::FirstPage(plenko::btBug, ids);
        main().ShowTabData(&result, plenko::btBug);
    }

    void PutAwayAsTheUserDoes(PutAway away) {
        if (away == PutAway::CloseChoosingMinimise) {
            // close() delivers its close event before it returns, so the option and the scripted
            // dialog answer must both be in place first.
            plenko::User.CloseOption = 0;
            SetModalAnswerForTesting([](QDialog*) { return TCloseConfirmForm::kMinimise; });
            main().close();
        } else {
            // What the title bar's button asks of Qt.
            main().windowHandle()->setWindowStates(Qt::WindowMinimized);
        }
    }
};

TEST_P(NoTrayTest, WindowPutAwayComesBackOnTheScreen) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    NotificationServiceDouble service;
    const QString settings = QString::fromStdString(dir.File("config.json"));
    SingleInstance running(settings);
    ASSERT_EQ(running.Claim(), SingleInstance::Outcome::First);
    // The main window is the context object, so the connection ends with it; the token of the
    // second start is passed on to BringForward.
    QObject::connect(&running, &SingleInstance::raiseRequested, &main(),
                     [this](const QString& token) { windows->BringForward(token); });

    main().show();
    ASSERT_TRUE(WaitUntil([&] { return MainOnScreen(); }, kPatience)) << Desktop()->Log();

    ShowBugs({1, 2});
    PutAwayAsTheUserDoes(GetParam().away);
    ASSERT_TRUE(StaysEmpty()) << "the compositor left the window on the screen";
    EXPECT_TRUE(main().IsMinimisedState()) << "new items would not be announced";

    // The second start claims from its own thread, which leaves this one free to go on with the
    // waits below. The outcome starts as Unavailable, so a claim that never finished cannot pass
    // for OtherRaised.
    std::thread secondStart;
    std::atomic<bool> secondDone = false;
    SingleInstance::Outcome secondOutcome = SingleInstance::Outcome::Unavailable;
    if (GetParam().back == WayBack::SecondStart) {
        secondStart = std::thread([&] {
            SingleInstance second(settings);
            secondOutcome = second.Claim("tok-1a2b");
            secondDone = true;
        });
    } else {
        ShowBugs({3, 1, 2});
        DesktopNotifications& notices = main().Announcements().Notifications();
        // The id stays 0 until a notice for bugs is up, and the click needs a real id.
        ASSERT_TRUE(WaitUntil([&] { return notices.CurrentId(plenko::btBug) != 0; }, kPatience));
        service.InvokeAction(notices.CurrentId(plenko::btBug), QStringLiteral("default"),
                             QStringLiteral("tok-1a2b"));
    }

    EXPECT_TRUE(WaitUntil([&] { return MainOnScreen(); }, kPatience))
        << "the window never came back";
    // In the NoticeClick case no thread was started, so joinable() is false. The outcome is a
    // plain variable and is read only after the join.
    if (secondStart.joinable()) {
        ASSERT_TRUE(WaitUntil([&] { return secondDone.load(); }, kPatience));
        secondStart.join();
        EXPECT_EQ(secondOutcome, SingleInstance::Outcome::OtherRaised);
    }
    QTest::qWait(300);
    EXPECT_TRUE(MainOnScreen()) << "the window went again";
    EXPECT_FALSE(main().IsMinimisedState());
    // A notice about bugs leads to the bug tab; a second start names no tab, so nothing is checked
    // for it.
    if (GetParam().back == WayBack::NoticeClick) {
        EXPECT_EQ(main().CurrentTab(), plenko::btBug);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , NoTrayTest,
    ::testing::Values(NoTrayCase{"CloseChoosingMinimiseThenSecondStart",
                                 PutAway::CloseChoosingMinimise, WayBack::SecondStart},
                      NoTrayCase{"CloseChoosingMinimiseThenNoticeClick",
                                 PutAway::CloseChoosingMinimise, WayBack::NoticeClick},
                      NoTrayCase{"TitleBarMinimiseThenSecondStart", PutAway::TitleBarMinimise,
                                 WayBack::SecondStart},
                      NoTrayCase{"TitleBarMinimiseThenNoticeClick", PutAway::TitleBarMinimise,
                                 WayBack::NoticeClick}),
    [](const ::testing::TestParamInfo<NoTrayCase>& info) { return std::string(info.param.name); });

}  // namespace
