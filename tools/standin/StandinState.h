// Everything the stand-in remembers at run time, behind one mutex: the discovery settings, the
// session's sign-in, the sample lists, the fault switch, the request log and the bench reply.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SampleData.h"

namespace standin {

struct Settings {
    std::string requestType;
    std::string sessionName;
    std::string sessionId;
    std::optional<nlohmann::json> rand;  // nothing: the discovery reply has no "rand"
    std::string account;
    std::string password;
    std::string fault;
    double slowSeconds = 3;
    int recPerPage = 20;
};

bool IsKnownFault(const std::string& fault);

// 26 random lower-case letters and digits, as the server's session IDs look.
std::string RandomSessionId();

class StandinState {
public:
    explicit StandinState(Settings settings);

    Settings Current() const;
    // Applies name=value pairs of the control endpoint all at once, or none of them; returns an
    // error text, empty on success.
    std::string Configure(const std::vector<std::pair<std::string, std::string>>& pairs);

    bool SignedIn() const;
    void SetSignedIn(bool signedIn);

    // What a server restart or an idle time-out does: the current session is dropped, signed
    // out, and the next discovery hands out a new one. Returns the new session ID.
    std::string ForgetSessions();
    bool Forgotten(const std::string& sessionId) const;

    void Log(const std::string& target);
    std::vector<std::string> LogEntries() const;
    void ClearLog();

    std::vector<Item> ListCopy(int kind, int filter) const;
    std::optional<Item> FindItem(int kind, long id) const;
    std::vector<long> AddItems(int kind, int filter, int count);

    std::shared_ptr<const std::string> BenchBody() const;
    void SetBenchBody(std::shared_ptr<const std::string> body);

    // Sleeps up to `seconds`, or less when the server stops; false when it stopped.
    bool Sleep(double seconds) const;
    void Stop();
    bool Stopping() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable stopped_;
    Settings settings_;
    bool signedIn_ = false;
    std::set<std::string> forgotten_;
    bool stopping_ = false;
    ItemStore store_;
    std::vector<std::string> log_;
    std::shared_ptr<const std::string> benchBody_;
};

}  // namespace standin
