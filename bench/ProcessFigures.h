// Figures of this process read from /proc: resident memory and context switches of all threads.
#pragma once

#include <dirent.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace figures {

// A "Name:   value" line of a /proc status file, as a number (0 when absent).
inline long long StatusValue(const std::string& file, const char* name) {
    std::ifstream in(file);
    std::string line;
    const size_t length = std::strlen(name);
    while (std::getline(in, line)) {
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':') {
            return std::stoll(line.substr(length + 1));
        }
    }
    return 0;
}

inline long long ResidentKb() {
    return StatusValue("/proc/self/status", "VmRSS");
}

// Voluntary and involuntary switches of the whole process, threads that have ended included.
inline long long ProcessContextSwitches() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Voluntary and involuntary switches summed over the threads alive now. Threads that end in
// between take their counts with them, so a difference of two readings can come out too low.
inline long long ContextSwitches() {
    long long total = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string status = std::string("/proc/self/task/") + entry->d_name + "/status";
        total += StatusValue(status, "voluntary_ctxt_switches") +
                 StatusValue(status, "nonvoluntary_ctxt_switches");
    }
    closedir(tasks);
    return total;
}

}  // namespace figures
