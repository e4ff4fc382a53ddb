// Figures of this process read from the kernel: resident and proportional memory, and the
// voluntary context switches (wake-ups: each is a sleep the thread came back from) of the
// whole process and of single threads. Read through C stdio: a C++ stream would set up the C++
// locale and so add its code to the very memory being measured.
#pragma once

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace figures {

// A "Name:   value" line of a /proc status file, as a number (0 when absent).
inline long long StatusValue(const std::string& file, const char* name) {
    std::FILE* in = std::fopen(file.c_str(), "r");
    if (!in) return 0;
    char line[512];
    const size_t length = std::strlen(name);
    long long value = 0;
    while (std::fgets(line, sizeof line, in)) {
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            value = std::atoll(line + length + 1);
            break;
        }
    }
    std::fclose(in);
    return value;
}

inline long long ResidentKb() {
    return StatusValue("/proc/self/status", "VmRSS");
}

// Proportional set size: each shared page counted as its share among the processes mapping it,
// so a library that other programs also have loaded weighs less than in the RSS.
inline long long ProportionalKb() {
    return StatusValue("/proc/self/smaps_rollup", "Pss");
}

// Voluntary switches of the whole process, threads that have ended included.
inline long long ProcessWakeUps() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
    return usage.ru_nvcsw;
}

inline long long ProcessInvoluntarySwitches() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
    return usage.ru_nivcsw;
}

// The thread that called main(): its id is the process id.
inline long long ThreadWakeUps(long long tid = getpid()) {
    return StatusValue("/proc/self/task/" + std::to_string(tid) + "/status",
                       "voluntary_ctxt_switches");
}

struct ThreadFigure {
    long long tid;
    std::string name;
    long long wakeUps;
};

// The threads alive now, with their names and voluntary switches so far.
inline std::vector<ThreadFigure> LiveThreads() {
    std::vector<ThreadFigure> threads;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return threads;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string folder = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        if (std::FILE* comm = std::fopen((folder + "/comm").c_str(), "r")) {
            char text[64] = {};
            if (std::fgets(text, sizeof text, comm)) name.assign(text, std::strcspn(text, "\n"));
            std::fclose(comm);
        }
        threads.push_back({std::stoll(entry->d_name), name,
                           StatusValue(folder + "/status", "voluntary_ctxt_switches")});
    }
    closedir(tasks);
    return threads;
}

}  // namespace figures
