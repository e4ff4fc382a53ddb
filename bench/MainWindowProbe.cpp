// The program's five windows, wired as at start, signed in to a server, all four lists loaded.
//   memory:              prints "rss_kb N" and "pss_kb N"
//   loads COUNT ITEMS:   reloads the todo list COUNT times with ITEMS items each (window shown)
//                        and prints the resident memory along the way and its drift
//   stall ITEMS:         loads a list of ITEMS items into the window in view and prints the
//                        window thread's longest stall meanwhile
//   idle SECONDS:        minimises to the tray, waits, prints the wake-ups (voluntary context
//                        switches) of the window thread and of the whole process over that time
// Arguments: https-url ca-file mode [numbers]. Runs in the current folder (config.json).
// "system:FILE" as the CA file trusts FILE beside the system's roots, as a user's CA file does;
// a plain FILE is trusted alone.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "api/Http.h"
#include "api/PlenkoAPIUnit.h"
#include "api/TrustedRoots.h"
#include "bench/ProcessFigures.h"
#include "platform/Browser.h"
#include "platform/Heap.h"
#include "ui/AppWindows.h"
#include "ui/look/Resources.h"

namespace {

// A local loop: QApplication::quit() would close every window first.
void RunFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool RunUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs) RunFor(5);
    return done();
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

// Has the stand-in serve ITEMS items for every list request from now on; with "off", its own
// lists again.
bool ServeBenchList(const std::string& url, const std::string& items) {
    const std::string reply = plenko::HttpGet(url + "/__standin/bench?kind=todo&items=" + items);
    return reply.find("\"ok\":true") != std::string::npos;
}

// One load of the todo list, as a click on its tab asks for it; false when it did not finish.
bool ReloadTodo(TMainForm& form) {
    const double before = form.LastLoadTime(plenko::btTodo);
    form.LoadTabData(plenko::btTodo, "", false);
    return RunUntil(
        [&] { return !form.IsLoading() && form.LastLoadTime(plenko::btTodo) != before; }, 60000);
}

// Measures the longest gap between the ticks of a 1 ms timer on the window thread.
class StallMeter : public QObject {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 gap = now - last_;
            last_ = now;
            longest_ = std::max(longest_, gap);
            if (gap > 16'000'000) ++over16_;
        });
    }
    void Start() {
        longest_ = 0;
        over16_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    void Stop() { timer_.stop(); }
    double LongestMs() const { return longest_ / 1e6; }
    int Over16() const { return over16_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    int over16_ = 0;
};

int Memory() {
    RunFor(1000);
    for (const auto& thread : figures::LiveThreads()) {
        std::fprintf(stderr, "thread %s\n", thread.name.c_str());
    }
    std::printf("rss_kb %lld\n", figures::ResidentKb());
    std::printf("pss_kb %lld\n", figures::ProportionalKb());
    return 0;
}

int Loads(TMainForm& form, const std::string& url, int count, int items) {
    if (!ServeBenchList(url, std::to_string(items))) {
        std::fprintf(stderr, "the stand-in did not take the bench list\n");
        return 1;
    }
    long long first = 0;
    long long tenth = 0;
    for (int n = 1; n <= count; ++n) {
        if (!ReloadTodo(form)) {
            std::fprintf(stderr, "load %d did not finish\n", n);
            return 1;
        }
        const auto* grid = form.Grid(plenko::btTodo);
        if (grid->model()->rowCount() != items) {
            std::fprintf(stderr, "load %d showed %d rows\n", n, grid->model()->rowCount());
            return 1;
        }
        const long long rss = figures::ResidentKb();
        if (n == 1) first = rss;
        if (n == 10) tenth = rss;
        if (n == 1 || n == 10 || n % 100 == 0 || n == count) {
            std::printf("after load %4d: rss_kb %lld pss_kb %lld\n", n, rss,
                        figures::ProportionalKb());
        }
    }
    const long long last = figures::ResidentKb();
    std::printf("drift from load 1 to %d: %+.2f %%\n", count, (last - first) * 100.0 / first);
    if (count >= 10) {
        std::printf("drift from load 10 to %d: %+.2f %%\n", count, (last - tenth) * 100.0 / tenth);
    }
    return 0;
}

int Stall(TMainForm& form, const std::string& url, int items) {
    if (!ServeBenchList(url, std::to_string(items))) {
        std::fprintf(stderr, "the stand-in did not take the bench list\n");
        return 1;
    }
    StallMeter meter;
    QTableView* grid = form.Grid(plenko::btTodo);
    // The first load seeds the known numbers; the figure is that of the later ones.
    double worst = 0;
    double worstScroll = 0;
    int over16 = 0;
    for (int round = 0; round < 6; ++round) {
        meter.Start();
        if (!ReloadTodo(form)) {
            std::fprintf(stderr, "load did not finish\n");
            return 1;
        }
        RunFor(500);  // the grid paints, the result goes
        meter.Stop();
        if (grid->model()->rowCount() != items) {
            std::fprintf(stderr, "the grid shows %d rows\n", grid->model()->rowCount());
            return 1;
        }
        const double load = meter.LongestMs();
        const int loadOver16 = meter.Over16();
        meter.Start();
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        RunFor(200);
        grid->verticalScrollBar()->setValue(0);
        RunFor(200);
        meter.Stop();
        const double scroll = meter.LongestMs();
        std::printf(
            "round %d: longest stall %.1f ms while loading and showing, %.1f ms while "
            "scrolling to the end and back\n",
            round, load, scroll);
        if (round > 0) {
            worst = std::max(worst, load);
            worstScroll = std::max(worstScroll, scroll);
            over16 += loadOver16 + meter.Over16();
        }
    }
    std::printf(
        "longest_stall_ms %.1f (showing %d items, rounds 1-5), scrolling %.1f; "
        "stalls over 16 ms: %d\n",
        worst, items, worstScroll, over16);
    return 0;
}

int Idle(TMainForm& form, int seconds) {
    // Offscreen and bare X servers have no tray; the program's tray state is then
    // simulated, which is exactly the window hidden with its tray icon shown.
    const bool realTray = QSystemTrayIcon::isSystemTrayAvailable();
    if (!realTray) TMainForm::SetSystemTrayAvailableForTesting(true);
    plenko::User.CloseOption = 2;
    form.close();
    RunFor(3000);
    std::array<double, plenko::kBrowseTypeCount> loadedAt{};
    for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
        loadedAt[t] = form.LastLoadTime(static_cast<plenko::BrowseType>(t));
    }
    std::map<long long, figures::ThreadFigure> threadsBefore;
    for (const auto& thread : figures::LiveThreads()) threadsBefore[thread.tid] = thread;
    const long long process = figures::ProcessWakeUps();
    const long long involuntary = figures::ProcessInvoluntarySwitches();
    const long long window = figures::ThreadWakeUps();
    RunFor(seconds * 1000);
    const long long processWakeUps = figures::ProcessWakeUps() - process;
    const long long windowWakeUps = figures::ThreadWakeUps() - window;
    const long long involuntarySwitches = figures::ProcessInvoluntarySwitches() - involuntary;
    int reloaded = 0;
    for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
        reloaded += form.LastLoadTime(static_cast<plenko::BrowseType>(t)) != loadedAt[t];
    }
    const double minutes = seconds / 60.0;
    std::printf("tray %s, minimised_to_tray %d, tabs reloaded meanwhile %d, over %d s\n",
                realTray ? "of the desktop" : "simulated", form.MinimisedToTray() ? 1 : 0, reloaded,
                seconds);
    std::printf("window thread wake-ups %lld, per_minute %.1f\n", windowWakeUps,
                windowWakeUps / minutes);
    std::printf("process wake-ups %lld, per_minute %.1f (every thread, ended ones included)\n",
                processWakeUps, processWakeUps / minutes);
    std::printf("process involuntary switches %lld, per_minute %.1f (not wake-ups: preemptions)\n",
                involuntarySwitches, involuntarySwitches / minutes);
    std::printf("threads alive at the end:\n");
    for (const auto& thread : figures::LiveThreads()) {
        const auto before = threadsBefore.find(thread.tid);
        const long long since =
            thread.wakeUps - (before == threadsBefore.end() ? 0 : before->second.wakeUps);
        std::printf("  %-16s wake-ups %lld%s\n", thread.name.c_str(), since,
                    before == threadsBefore.end() ? " (started meanwhile)" : "");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: %s https-url ca-file memory | loads COUNT ITEMS | stall ITEMS | "
                     "idle SECONDS\n",
                     argv[0]);
        return 2;
    }
    const std::string url = argv[1];
    const std::string mode = argv[3];
    const auto number = [&](int index, int fallback) {
        return argc > index ? std::atoi(argv[index]) : fallback;
    };
    platform::KeepLoadsMemoryApart();  // as the program starts
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InitTrayResources();
    Stage("application");
    platform::SetOpenUrlHook([](const std::string&) { return true; });

    AppWindows windows;
    TLoginForm& login = windows.login;
    TMainForm& mainForm = windows.main;
    Stage("five windows");

    login.show();  // the program starts with the login window on screen
    RunFor(300);
    Stage("login window shown");

    const std::string caFile = argv[2];
    if (caFile.rfind("system:", 0) == 0)
        plenko::SetTrustedCaFile(caFile.substr(7));
    else
        plenko::SetHttpCaFileForTesting(caFile);
    plenko::User.Url = url;
    plenko::User.Account = "demo";
    plenko::User.PassMd5 = plenko::Md5Hex("demo123");
    plenko::HandleResult signIn;
    plenko::SignIn(signIn);
    if (!signIn.Success) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    Stage("signed in");
    // A probe before this one may have left a long list behind on the stand-in.
    if (!ServeBenchList(url, "off")) {
        std::fprintf(stderr, "the stand-in does not answer\n");
        return 1;
    }
    login.hide();  // what a successful sign-in does
    mainForm.show();
    RunFor(300);
    Stage("main window shown");
    if (!RunUntil([&] { return AllListsLoaded(mainForm); }, 30000)) {
        std::fprintf(stderr, "lists did not load\n");
        return 1;
    }
    Stage("four lists loaded");

    int status = 2;
    if (mode == "memory") {
        status = Memory();
    } else if (mode == "loads") {
        status = Loads(mainForm, url, number(4, 500), number(5, 2000));
    } else if (mode == "stall") {
        status = Stall(mainForm, url, number(4, 20000));
    } else if (mode == "idle") {
        status = Idle(mainForm, number(4, 600));
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    }
    mainForm.ExitApp();
    return status;
}
