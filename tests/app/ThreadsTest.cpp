// What the running program keeps of threads once it has started: the threads of Qt's pool (its
// painting splits large fills over them) end when their work is done instead of idling.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppProcess.h"
#include "support/Standin.h"
#include "support/TempDir.h"

namespace {

using namespace apptest;
namespace fs = std::filesystem;

// The names of the program's threads alive now.
std::vector<std::string> ThreadNames(pid_t pid) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task :
         fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        names.push_back(name);
    }
    return names;
}

TEST(ThreadsTest, NoPoolThreadOutlivesTheStartOfASignedInProgram) {
    Sandbox sandbox;
    testsupport::Standin server({"--style", "GET"});
    fs::create_directories(sandbox.XdgSettingsFile().parent_path());
    testsupport::WriteFile(sandbox.XdgSettingsFile(), RememberedSignIn(server.BaseUrl()));
    const auto listsLoaded = [&] {
        const std::vector<std::string> log = server.RequestLog();
        return std::count_if(log.begin(), log.end(), [](const std::string& line) {
                   return line.find("m=my&f=") != std::string::npos;
               }) >= 4;
    };

    AppProcess program(sandbox, {{}, {}, sandbox.Work()});
    // The login window, the main window and its four lists have been drawn by then.
    ASSERT_TRUE(WaitUntil(listsLoaded, 60s)) << program.Stderr();
    std::this_thread::sleep_for(1s);
    const std::vector<std::string> names = ThreadNames(program.Pid());
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(std::count(names.begin(), names.end(), "Thread (pooled)"), 0);

    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(20s), 0) << program.Stderr();
}

}  // namespace
