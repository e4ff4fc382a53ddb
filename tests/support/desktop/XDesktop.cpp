#include "support/desktop/XDesktop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/Spawn.h"
#include "support/desktop/XProbe.h"

namespace desktoptest {
namespace {

using Clock = std::chrono::steady_clock;
// Generous: a loaded two-core machine may take seconds to start an X server.
constexpr auto kStartTimeout = std::chrono::seconds(60);

// Openbox's defaults, on a single desktop as a plain session has it.
const char* const kOpenboxConfig =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
    "  <desktops><number>1</number></desktops>\n"
    "</openbox_config>\n";

}  // namespace

std::string NameOf(WindowManager manager) {
    return manager == WindowManager::Openbox ? "openbox" : "icewm";
}

XDesktop::XDesktop(WindowManager manager) : kind_(manager) {
    try {
        std::filesystem::create_directories(Folder("icewm"));
        std::filesystem::create_directories(Folder("openbox"));
        std::filesystem::create_directories(Folder("runtime"));
        chmod(Folder("runtime").c_str(), 0700);
        StartServer();
        StartWindowManager();
        WaitForWindowManager();
    } catch (...) {
        Stop();
        throw;
    }
}

XDesktop::~XDesktop() {
    Stop();
}

std::string XDesktop::Folder(const std::string& name) const {
    return dir_.File(name);
}

std::string XDesktop::ScreenSize() {
    const char* screen = std::getenv("PLENKO_TEST_SCREEN");
    const std::string size = screen && *screen ? screen : "1280x800";
    return size.substr(0, size.find('@'));
}

std::string XDesktop::Scale() {
    const char* screen = std::getenv("PLENKO_TEST_SCREEN");
    const std::string size = screen ? screen : "";
    const size_t at = size.find('@');
    return at == std::string::npos ? std::string() : size.substr(at + 1);
}

void XDesktop::StartServer() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // The server picks a free display and writes its number to the pipe when it is ready.
    server_ = testsupport::SpawnHelper({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                        "0", ScreenSize() + "x24", "-nolisten", "tcp"},
                                       {}, Folder("xvfb.log"), fds[1]);
    close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd wait{fds[0], POLLIN, 0};
        if (poll(&wait, 1, 200) <= 0) continue;
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;  // the server ended without a display
        number.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        throw std::runtime_error("Xvfb did not start (is it installed?):\n" + Logs());
    }
    display_ = ":" + number.substr(0, number.find('\n'));
}

void XDesktop::UseWindowManager(WindowManager manager) {
    if (manager == kind_ && manager_ > 0) return;
    testsupport::StopHelper(manager_);
    manager_ = -1;
    kind_ = manager;
    StartWindowManager();
    WaitForWindowManager();
}

void XDesktop::StartWindowManager() {
    std::vector<std::string> env = {"DISPLAY=" + display_, "XDG_RUNTIME_DIR=" + Folder("runtime")};
    if (kind_ == WindowManager::Icewm) {
        // A configuration folder of its own: the user's icewm settings stay out of the tests.
        env.push_back("ICEWM_PRIVCFG=" + Folder("icewm"));
        manager_ = testsupport::SpawnHelper({"icewm"}, env, ManagerLog());
        return;
    }
    // Its own configuration, and a home and XDG folders of its own for the themes and menus it
    // looks up: nothing of the user's.
    const std::string home = Folder("openbox");
    const std::string config = home + "/rc.xml";
    testsupport::WriteFile(config, kOpenboxConfig);
    for (const char* name : {"/config", "/data", "/cache"})
        std::filesystem::create_directories(home + name);
    env.insert(env.end(), {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                           "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache"});
    manager_ = testsupport::SpawnHelper({"openbox", "--config-file", config}, env, ManagerLog());
}

void XDesktop::WaitForWindowManager() {
    XProbe probe(display_);
    if (!probe.Connected()) throw std::runtime_error("cannot connect to " + display_);
    const auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        if (testsupport::HelperExited(manager_)) {
            manager_ = -1;
            throw std::runtime_error(NameOf(kind_) + " ended:\n" + Logs());
        }
        // The manager owns WM_S0 once it manages the screen; the work area follows its task bar.
        if (probe.SelectionOwner("WM_S0") != XCB_WINDOW_NONE && probe.WorkArea().height > 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error(NameOf(kind_) + " did not take the screen:\n" + Logs());
}

std::string XDesktop::ManagerLog() const {
    return Folder(NameOf(kind_) + ".log");
}

std::string XDesktop::Logs() const {
    return "--- Xvfb:\n" + testsupport::ReadFile(Folder("xvfb.log")) + "--- " + NameOf(kind_) +
           ":\n" + testsupport::ReadFile(ManagerLog());
}

void XDesktop::Stop() {
    testsupport::StopHelper(manager_);
    manager_ = -1;
    testsupport::StopHelper(server_);
    server_ = -1;
}

}  // namespace desktoptest
