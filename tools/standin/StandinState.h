// Everything the stand-in remembers at run time, behind one mutex: the discovery settings, the
// sessions and their sign-ins, the sample lists, the fault switch, the request log and the
// bench reply.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standin/SampleData.h"

namespace standin {

struct Settings {
    std::string requestType;
    std::string sessionName;
    // The session the next discovery hands out. Fixed (--session-id, or set through the
    // control endpoint): every client gets it; otherwise each discovery hands out a new one, as
    // a server does for each client that comes without a cookie.
    std::string sessionId;
    bool fixedSession = false;
    std::optional<nlohmann::json> rand;  // nothing: the discovery reply has no "rand"
    std::string account;
    std::string password;
    std::string fault;
    // A list kind ("todo", "task", "bug", "story") the account may not read: its list requests
    // get a JSON refusal, every time; empty for none.
    std::string deniedList;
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

    // Discovery: the session this client gets (see Settings::sessionId).
    std::string HandOutSession();
    // A session handed out (or the next one) and not forgotten since.
    bool Live(const std::string& sessionId) const;
    // Sign-in and sign-out are per session, so that clients side by side keep their own.
    bool SignedIn(const std::string& sessionId) const;
    void SetSignedIn(const std::string& sessionId, bool signedIn);

    // What a server restart or an idle time-out does: every session is dropped, signed out,
    // and the next discovery hands out a new one. Returns the new session ID.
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
    std::string FreshSessionId() const;  // under mutex_

    mutable std::mutex mutex_;
    mutable std::condition_variable stopped_;
    Settings settings_;
    std::map<std::string, bool> sessions_;  // live sessions: signed in or not
    std::set<std::string> forgotten_;
    bool stopping_ = false;
    ItemStore store_;
    std::vector<std::string> log_;
    std::shared_ptr<const std::string> benchBody_;
};

}  // namespace standin
