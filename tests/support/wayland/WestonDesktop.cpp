/*
 * Starts a private weston compositor, waits until its screen can be photographed, and measures
 * from screenshots how much of it windows cover. The constructor writes the configuration, spawns
 * weston and then polls with the same screenshot and pixel count that tests use later. The runtime
 * folder and the socket name tie both halves together: weston and each screenshooter run receive
 * the same pair. A failed shot yields a null image, while a failed start throws with the log's
 * text.
 */
#include "support/wayland/WestonDesktop.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/Spawn.h"

namespace waylandtest {
namespace {

using Clock = std::chrono::steady_clock;
// Generous: a loaded machine may take seconds to start a compositor.
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr auto kShotTimeout = std::chrono::seconds(10);

// Walks PATH one folder at a time: "/a:/b" tries /a, drops three characters and goes on with "/b".
// Empty entries are skipped, and an unset PATH finds nothing.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        rest.erase(0, colon + 1);
    }
    return false;
}

}  // namespace

bool WestonDesktop::Installed() {
    return OnPath("weston") && OnPath("weston-screenshooter");
}

WestonDesktop::WestonDesktop() {
    static int count = 0;
    // The process id keeps parallel test programs apart, the counter several desktops within one
    // program.
    socket_ = "plenko-weston-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    std::filesystem::create_directories(RuntimeFolder());
    // The XDG rules want a runtime folder that only its owner can enter; create_directories leaves
    // the mode to the umask.
    chmod(RuntimeFolder().c_str(), 0700);
    const QColor background = Background();
    // The colour becomes "0xff204060", ten characters and the terminator, so 16 bytes are enough.
    char color[16];
    std::snprintf(color, sizeof color, "0xff%02x%02x%02x", background.red(), background.green(),
                  background.blue());
    // No panel: nothing on the screen but the background and the windows.
    testsupport::WriteFile(dir_.File("weston.ini"), std::string("[shell]\nbackground-color=") +
                                                        color + "\npanel-position=none\n");
    // The pixman renderer, since the headless back end's default draws nothing a screenshot
    // could read; --debug lets a client of ours take the screenshot.
    weston_ = testsupport::SpawnHelper(
        {"weston", "--backend=headless-backend.so", "--use-pixman", "--socket=" + socket_,
         "--idle-time=0", "--debug", "--width=" + std::to_string(kWidth),
         "--height=" + std::to_string(kHeight), "--config=" + dir_.File("weston.ini")},
        {"XDG_RUNTIME_DIR=" + RuntimeFolder(), "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY"},
        dir_.File("weston.log"));
    // Ready once the shell has painted its background.
    const auto deadline = Clock::now() + kStartTimeout;
    // The deadline is checked between shots only, so a last slow shot can stretch the wait past it
    // by about kShotTimeout.
    while (Clock::now() < deadline) {
        if (testsupport::HelperExited(weston_)) {
            weston_ = -1;
            throw std::runtime_error("weston ended:\n" + Log());
        }
        const QImage shot = Screenshot();
        // The null check has to stay: a null image has no rows, so CoveredPixels would count 0 and
        // look like a finished background.
        if (!shot.isNull() && CoveredPixels(shot) == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A constructor that throws never gets its destructor run, so the process must be stopped
    // here.
    testsupport::StopHelper(weston_);
    weston_ = -1;
    throw std::runtime_error("weston did not come up:\n" + Log());
}

WestonDesktop::~WestonDesktop() {
    testsupport::StopHelper(weston_);
}

QImage WestonDesktop::Screenshot() const {
    // The screenshooter writes a file named after the time into its current folder.
    const testsupport::TempDir folder(false);
    std::vector<std::string> args = {"weston-screenshooter"};
    std::vector<std::string> env = testsupport::ChangedEnvironment(
        {"XDG_RUNTIME_DIR=" + RuntimeFolder(), "WAYLAND_DISPLAY=" + socket_});
    const std::vector<char*> argv = testsupport::PointersTo(args);
    const std::vector<char*> envp = testsupport::PointersTo(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Changes the folder in the child only; the test program's own current folder stays as it is.
    posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return QImage();
    const auto deadline = Clock::now() + kShotTimeout;
    int status = 0;
    // With WNOHANG, 0 means the child is still running; the call that sees it end also reaps it.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits for the killed child so that no zombie remains.
            waitpid(pid, &status, 0);
            return QImage();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return QImage();
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        if (entry.path().extension() == ".png")
            return QImage(QString::fromStdString(entry.path().string()));
    }
    return QImage();
}

int WestonDesktop::CoveredPixels(const QImage& shot) {
    // RGB32 gives every pixel the 32-bit layout that the QRgb cast below relies on.
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    const QColor background = Background();
    int covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One channel more than 8 off is enough: red is 32 in the background, so 24 to 40
            // still match and 41 counts as covered.
            if (std::abs(qRed(line[x]) - background.red()) > 8 ||
                std::abs(qGreen(line[x]) - background.green()) > 8 ||
                std::abs(qBlue(line[x]) - background.blue()) > 8)
                ++covered;
        }
    }
    return covered;
}

std::string WestonDesktop::Log() const {
    return testsupport::ReadFile(dir_.File("weston.log"));
}

}  // namespace waylandtest
