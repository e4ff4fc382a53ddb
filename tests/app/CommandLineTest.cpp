// The command line as a user types it: the answers that need no display, a bad command line,
// and Qt's own options reaching Qt.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/AppProcess.h"
#include "plenko/Version.h"

namespace {

using namespace apptest;

// No display of any kind and Qt's default platform (xcb): whatever needs a window system fails.
const std::vector<std::string> kNoDisplay = {"QT_QPA_PLATFORM"};

struct InfoCase {
    const char* name;
    std::vector<std::string> args;
    bool version;  // else help
};

// GoogleTest finds this overload through the argument's namespace and names the case in a failure
// message, where it would otherwise dump the struct's bytes.
void PrintTo(const InfoCase& c, std::ostream* out) {
    *out << c.name;
}

class InfoOptionTest : public ::testing::TestWithParam<InfoCase> {};

// kNoDisplay takes out the offscreen platform and the sandbox has already removed DISPLAY and
// WAYLAND_DISPLAY, so status 0 shows that the answer came without a window system.
TEST_P(InfoOptionTest, AnswersOnStdoutWithoutADisplay) {
    Sandbox sandbox;
    AppProcess program(sandbox, {GetParam().args, kNoDisplay, {}});
    ASSERT_EQ(program.WaitForExit(20s), 0) << program.Stderr();
    EXPECT_EQ(program.Stderr(), "");
    const std::string out = program.Stdout();
    if (GetParam().version) {
        // Compares the whole output, so an extra line would fail as well.
        EXPECT_EQ(out, std::string("plenko-notifier ") + PLENKO_VERSION + "\n");
    } else {
        EXPECT_EQ(out.rfind("Usage: ", 0), 0u) << out;
        for (const char* option :
             {"--help", "--version", "--settings-dir <dir>", "--ca-file <file>", "--server <url>",
              "--minimized", "--verbose"})
            EXPECT_NE(out.find(option), std::string::npos) << option << " missing from\n" << out;
    }
    // Nothing was started: no socket, no settings folder.
    EXPECT_TRUE(sandbox.Sockets().empty());
    // Checks the folder and not just the file in it: even an empty folder left behind counts as a
    // trace.
    EXPECT_FALSE(std::filesystem::exists(sandbox.XdgSettingsFile().parent_path()));
}

// The case name ends the test's name, so it must be unique in the suite and keep to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Options, InfoOptionTest,
    ::testing::Values(InfoCase{"version", {"--version"}, true}, InfoCase{"v", {"-v"}, true},
                      InfoCase{"help", {"--help"}, false}, InfoCase{"h", {"-h"}, false},
                      // Qt's options beside them, unknown at that point, change nothing.
                      InfoCase{"versionAfterQtOption", {"-platform", "xcb", "--version"}, true},
                      InfoCase{"helpAfterOurOption", {"--verbose", "--help"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::vector<std::string> args;
    // A piece of the message to look for on stderr, not all of it.
    const char* reason;
};

void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}

class BadCommandLineTest : public ::testing::TestWithParam<BadCase> {};

// The offscreen platform stays set here, so a missing display cannot be what ends the program.
TEST_P(BadCommandLineTest, PrintsTheUsageOnStderrAndExits2) {
    Sandbox sandbox;
    AppProcess program(sandbox, {GetParam().args, {}, {}});
    ASSERT_EQ(program.WaitForExit(20s), 2) << program.Stderr();
    const std::string err = program.Stderr();
    EXPECT_NE(err.find(GetParam().reason), std::string::npos) << err;
    EXPECT_NE(err.find("Usage: "), std::string::npos) << err;
    EXPECT_NE(err.find("--settings-dir <dir>"), std::string::npos) << err;
    EXPECT_EQ(program.Stdout(), "");
    EXPECT_TRUE(sandbox.Sockets().empty());
}

// "--settings-dir" alone lacks its value while "--settings-dir=" has an empty one, and the two are
// told apart by their messages. The server case passes a single blank, which has to count as empty
// too. /dev/null exists but is no regular file.
INSTANTIATE_TEST_SUITE_P(
    Options, BadCommandLineTest,
    ::testing::Values(BadCase{"unknownLong", {"--bogus"}, "'bogus'"},
                      BadCase{"unknownShort", {"-x"}, "'x'"},
                      BadCase{"missingFolder", {"--settings-dir"}, "settings-dir"},
                      BadCase{"emptyFolder", {"--settings-dir="}, "must not be empty"},
                      BadCase{"missingServer", {"--server"}, "server"},
                      BadCase{"emptyServer", {"--server", " "}, "must not be empty"},
                      BadCase{"strayArgument", {"stray"}, "'stray'"},
                      BadCase{"missingCaFile",
                              {"--ca-file", "/nonexistent/plenko-ca.pem"},
                              "Cannot use the CA file: /nonexistent/plenko-ca.pem: No such file"},
                      BadCase{"caFileNotAFile", {"--ca-file", "/dev/null"}, "not a file"},
                      BadCase{"emptyCaFile", {"--ca-file="}, "must not be empty"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a display the program can only start when -platform reaches Qt.
TEST(QtOptionsTest, PlatformOptionReachesQt) {
    // Both starts share this sandbox. The inner block destroys the first program before the second
    // starts, so the two never run side by side.
    Sandbox sandbox;
    {
        AppProcess withoutOption(sandbox, {{}, kNoDisplay, {}});
        const std::optional<int> status = withoutOption.WaitForExit(30s);
        ASSERT_TRUE(status.has_value()) << "started without any display";
        // Any failure will do, an end by a signal included, since that comes back as a negative
        // number.
        EXPECT_NE(*status, 0);
    }
    // The environment is the same as above and only the arguments differ, so a socket that appears
    // now is owed to the option.
    AppProcess program(sandbox, {{"-platform", "offscreen"}, kNoDisplay, {}});
    ASSERT_TRUE(WaitForSockets(sandbox, 1)) << program.Stderr();
    // A socket file can outlive the process that made it, so its presence alone does not prove
    // that the program still runs.
    EXPECT_TRUE(program.Running()) << program.Stderr();
    program.Signal(SIGTERM);
    // Status 0 means the program handled the signal; SIGTERM's default action would give -15.
    EXPECT_EQ(program.WaitForExit(20s), 0) << program.Stderr();
}

// A run that only had the address filled in, ended without a sign-in, leaves no trace of it.
TEST(ServerOptionTest, AddressIsNotSavedWithoutASignIn) {
    Sandbox sandbox;
    // With no cwd given the program starts in the sandbox's work folder, so the relative "here"
    // becomes work/here, where the file is looked for below.
    AppProcess program(
        sandbox, {{"--settings-dir", "here", "--server", "https://plenko.example.com"}, {}, {}});
    ASSERT_TRUE(WaitForSockets(sandbox, 1)) << program.Stderr();
    program.Signal(SIGTERM);
    ASSERT_EQ(program.WaitForExit(20s), 0) << program.Stderr();
    const std::filesystem::path file = sandbox.Work() / "here" / "config.json";
    // The run may end without writing any settings; the text is then empty and the check holds.
    const std::string saved =
        std::filesystem::exists(file) ? testsupport::ReadFile(file.string()) : std::string();
    // Looks for the host alone, so the address would be found however its scheme or path was
    // written.
    EXPECT_EQ(saved.find("plenko.example.com"), std::string::npos) << saved;
}

}  // namespace
