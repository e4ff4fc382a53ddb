// Command line of plenko-standin.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace standin {

struct Options {
    int port = 0;             // 0: a free port chosen by the system
    std::string requestType;  // "requestType" of the discovery reply
    std::string sessionName = "sid";
    std::string sessionId;  // empty: a random one is made at start
    std::string randJson;   // raw JSON text of "rand"; empty: a random integer
    std::string account = "demo";
    std::string password = "demo123";
    std::string certFile, keyFile;  // both set: serve HTTPS
    double addEverySeconds = 0;     // 0: no new items over time
    bool quiet = false;
    bool help = false;  // --help or -h: print the usage and exit
};

// Maps the --style words onto the discovery reply's "requestType"; other text stands as it is.
std::string RequestTypeForStyle(const std::string& style);

// Returns the options, or nothing with a reason in `error` (the caller prints usage).
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string Usage();

}  // namespace standin
