// The program's five windows, wired as at start, signed in to a server, all four lists loaded.
//   memory:        prints "rss_kb N"
//   idle SECONDS:  minimises to the tray, waits, prints the context switches of all threads
//                  over that time and per minute
// Arguments: https-url ca-file mode [seconds]. Runs in the current folder (config.json).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSystemTrayIcon>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AppWindows.h"
#include "ProcessFigures.h"
#include "Resources.h"
#include "api/PlenkoAPIUnit.h"
#include "platform/Browser.h"

namespace {

// A local loop: QApplication::quit() would close every window first.
void RunFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Where the memory goes, on stderr.
void Stage(const char* name) {
    std::fprintf(stderr, "rss_kb %-22s %lld\n", name, figures::ResidentKb());
}

bool AllListsLoaded(const TMainForm& form) {
    for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
        if (form.LastLoadTime(static_cast<plenko::BrowseType>(t)) == 0) return false;
    }
    return !form.IsLoading();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s https-url ca-file memory|idle [seconds]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[3];
    const int seconds = argc > 4 ? std::atoi(argv[4]) : 60;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InitLoginResources();
    Stage("application");
    platform::SetOpenUrlHook([](const std::string&) { return true; });

    AppWindows windows;
    TLoginForm& login = windows.login;
    TMainForm& mainForm = windows.main;
    Stage("five windows");

    login.show();  // the program starts with the login window on screen
    RunFor(300);
    Stage("login window shown");

    plenko::SetHttpCaFileForTesting(argv[2]);
    plenko::User.Url = argv[1];
    plenko::User.Account = "demo";
    plenko::User.PassMd5 = plenko::Md5Hex("demo123");
    plenko::HandleResult signIn;
    plenko::SignIn(signIn);
    if (!signIn.Success) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    Stage("signed in");
    login.hide();  // what a successful sign-in does
    mainForm.show();
    RunFor(300);
    Stage("main window shown");
    QElapsedTimer waited;
    waited.start();
    while (!AllListsLoaded(mainForm) && waited.elapsed() < 30000) RunFor(100);
    if (!AllListsLoaded(mainForm)) {
        std::fprintf(stderr, "lists did not load\n");
        return 1;
    }

    Stage("four lists loaded");
    int status = 0;
    if (mode == "memory") {
        RunFor(1000);
        std::printf("rss_kb %lld\n", figures::ResidentKb());
    } else if (mode == "idle") {
        // Offscreen and bare X servers have no tray; the program's tray state is then
        // simulated, which is exactly the window hidden with its tray icon shown.
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            TMainForm::SetSystemTrayAvailableForTesting(true);
        }
        plenko::User.CloseOption = 2;
        mainForm.close();
        RunFor(3000);
        std::array<double, plenko::kBrowseTypeCount> loadedAt{};
        for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
            loadedAt[t] = mainForm.LastLoadTime(static_cast<plenko::BrowseType>(t));
        }
        const long long before = figures::ProcessContextSwitches();
        const long long beforeTasks = figures::ContextSwitches();
        RunFor(seconds * 1000);
        const long long switches = figures::ProcessContextSwitches() - before;
        const long long taskSwitches = figures::ContextSwitches() - beforeTasks;
        int reloaded = 0;
        for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
            reloaded += mainForm.LastLoadTime(static_cast<plenko::BrowseType>(t)) != loadedAt[t];
        }
        std::printf("minimised_to_tray %d, tabs reloaded meanwhile %d\n",
                    mainForm.MinimisedToTray() ? 1 : 0, reloaded);
        std::printf("switches %lld in %d s, per_minute %.1f (process, ended threads included)\n",
                    switches, seconds, switches * 60.0 / seconds);
        std::printf("live threads only: %lld, per_minute %.1f\n", taskSwitches,
                    taskSwitches * 60.0 / seconds);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        status = 2;
    }
    mainForm.ExitApp();
    return status;
}
