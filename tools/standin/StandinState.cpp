/*
 * Holds the run-time state that request handlers, the item adder and the stop watcher share. Each
 * public method takes mutex_ once and returns copies or a shared pointer, so callers keep nothing
 * that another thread can change under them. A session id moves from sessions_ to forgotten_ when
 * sessions are dropped and is never in both; the id in settings_ is always a live one. Separate
 * calls are not atomic together: settings read with Current may be outdated by the next call.
 */
#include "standin/StandinState.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "standin/Options.h"

namespace standin {

namespace {

const char* const kFaults[] = {"",
                               "login-refused",
                               "discovery-html",
                               "discovery-array",
                               "discovery-empty",
                               "list-not-json",
                               "list-no-pager",
                               "list-pageid-string",
                               "list-no-items",
                               "list-data-object",
                               "list-empty-body",
                               "all-slow"};

// stol stops at the first character it cannot use, so comparing `used` with the length rejects
// "12x". Empty text and numbers too large for a long throw, and they end as nothing too.
std::optional<long> ToWhole(const std::string& text) {
    try {
        std::size_t used = 0;
        long value = std::stol(text, &used);
        if (used != text.size()) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<double> ToSeconds(const std::string& text) {
    try {
        std::size_t used = 0;
        double value = std::stod(text, &used);
        // The range test is negated as a whole so that NaN, which stod accepts as text, fails it
        // too.
        if (used != text.size() || !(value >= 0 && value <= 600)) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

bool IsKnownFault(const std::string& fault) {
    return std::find(std::begin(kFaults), std::end(kFaults), fault) != std::end(kFaults);
}

std::string RandomSessionId() {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    // sizeof counts the terminating zero of the array, so the last usable index is sizeof - 2,
    // here 35 for 36 characters.
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    std::string id;
    for (int i = 0; i < 26; ++i) id += alphabet[pick(device)];
    return id;
}

// The first session is registered as live before any discovery hands it out. The id is read from
// settings_, since the parameter has been moved from.
StandinState::StandinState(Settings settings) : settings_(std::move(settings)) {
    sessions_.emplace(settings_.sessionId, false);
}

Settings StandinState::Current() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

std::string StandinState::Configure(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::lock_guard lock(mutex_);
    // Changes are collected in a copy, so an early return with an error leaves the state as it
    // was. When a name is repeated, the later value wins.
    Settings next = settings_;
    // These two act on the store and the sessions rather than on the settings, so they wait until
    // every pair has been accepted.
    std::optional<long> items;
    std::optional<bool> signedIn;
    for (const auto& [name, value] : pairs) {
        if (name == "style") {
            next.requestType = RequestTypeForStyle(value);
        } else if (name == "sessionName") {
            next.sessionName = value;
        } else if (name == "sessionID") {
            next.sessionId = value;
            next.fixedSession = true;
        } else if (name == "account") {
            next.account = value;
        } else if (name == "password") {
            next.password = value;
        } else if (name == "rand") {
            if (value.empty()) {
                next.rand.reset();
                continue;
            }
            // With exceptions turned off, a parse error yields a discarded value, which is tested
            // for next.
            auto parsed = nlohmann::json::parse(value, nullptr, false);
            if (parsed.is_discarded()) return "rand is not JSON: " + value;
            next.rand = std::move(parsed);
        } else if (name == "fault") {
            if (!IsKnownFault(value)) return "unknown fault: " + value;
            next.fault = value;
        } else if (name == "deniedList") {
            if (!value.empty() &&
                std::find(kKindWords.begin(), kKindWords.end(), value) == kKindWords.end())
                return "deniedList: todo, task, bug, story or nothing";
            next.deniedList = value;
        } else if (name == "slowSeconds") {
            auto seconds = ToSeconds(value);
            if (!seconds) return "slowSeconds: 0 to 600";
            next.slowSeconds = *seconds;
        } else if (name == "items") {
            items = ToWhole(value);
            if (!items || *items < 0 || *items > 100000) return "items: 0 to 100000";
        } else if (name == "recPerPage") {
            auto perPage = ToWhole(value);
            if (!perPage || *perPage < 1 || *perPage > 10000) return "recPerPage: 1 to 10000";
            next.recPerPage = static_cast<int>(*perPage);
        } else if (name == "signedIn") {
            if (value != "0" && value != "1") return "signedIn: 0 or 1";
            signedIn = value == "1";
        } else {
            return "unknown setting: " + name;
        }
    }
    forgotten_.erase(next.sessionId);  // a session named again is a live one
    settings_ = std::move(next);
    if (items) store_.Reset(static_cast<int>(*items));
    // emplace leaves a known session as it is, so naming one again keeps its sign-in. This comes
    // before the loop below so that signedIn reaches a newly named session as well.
    sessions_.emplace(settings_.sessionId, false);
    if (signedIn) {
        for (auto& [id, in] : sessions_) in = *signedIn;
    }
    return "";
}

// Takes no lock, because its callers already hold mutex_ and a std::mutex must not be locked twice
// by one thread. Ids in use and forgotten ones are both skipped, so an old client's id does not
// come back to life.
std::string StandinState::FreshSessionId() const {
    std::string fresh;
    do {
        fresh = RandomSessionId();
    } while (forgotten_.count(fresh) != 0 || sessions_.count(fresh) != 0);
    return fresh;
}

std::string StandinState::HandOutSession() {
    std::lock_guard lock(mutex_);
    // The id is copied before settings_ moves on to the next one. If A is current and not fixed, A
    // is returned, B becomes current, and both are live; a fixed A stays current.
    const std::string id = settings_.sessionId;
    sessions_.emplace(id, false);
    if (!settings_.fixedSession) {
        settings_.sessionId = FreshSessionId();
        sessions_.emplace(settings_.sessionId, false);
    }
    return id;
}

bool StandinState::Live(const std::string& sessionId) const {
    std::lock_guard lock(mutex_);
    return sessions_.count(sessionId) != 0;
}

bool StandinState::SignedIn(const std::string& sessionId) const {
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(sessionId);
    return it != sessions_.end() && it->second;
}

// An unknown id is ignored rather than inserted, so a sign-in cannot revive a forgotten session.
void StandinState::SetSignedIn(const std::string& sessionId, bool signedIn) {
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(sessionId);
    if (it != sessions_.end()) it->second = signedIn;
}

// fixedSession is left alone: if it was set, all later clients share the new id.
std::string StandinState::ForgetSessions() {
    std::lock_guard lock(mutex_);
    for (const auto& session : sessions_) forgotten_.insert(session.first);
    sessions_.clear();
    settings_.sessionId = FreshSessionId();
    sessions_.emplace(settings_.sessionId, false);
    return settings_.sessionId;
}

bool StandinState::Forgotten(const std::string& sessionId) const {
    std::lock_guard lock(mutex_);
    return forgotten_.count(sessionId) != 0;
}

void StandinState::Log(const std::string& target) {
    std::lock_guard lock(mutex_);
    log_.push_back(target);
}

std::vector<std::string> StandinState::LogEntries() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void StandinState::ClearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

std::vector<Item> StandinState::ListCopy(int kind, int filter) const {
    std::lock_guard lock(mutex_);
    return store_.List(kind, filter);
}

std::optional<Item> StandinState::FindItem(int kind, long id) const {
    std::lock_guard lock(mutex_);
    // Find's pointer is valid only while the lock keeps the store unchanged, so the item is copied
    // out before returning.
    const Item* item = store_.Find(kind, id);
    if (!item) return std::nullopt;
    return *item;
}

std::vector<long> StandinState::AddItems(int kind, int filter, int count) {
    std::lock_guard lock(mutex_);
    return store_.Add(kind, filter, count);
}

// A reader that holds the returned pointer keeps its body alive even if SetBenchBody replaces it
// meanwhile, and the text itself is not copied.
std::shared_ptr<const std::string> StandinState::BenchBody() const {
    std::lock_guard lock(mutex_);
    return benchBody_;
}

void StandinState::SetBenchBody(std::shared_ptr<const std::string> body) {
    std::lock_guard lock(mutex_);
    benchBody_ = std::move(body);
}

// wait_for releases mutex_ while it waits, so other threads can use the state during a long sleep.
// The predicate guards against spurious wake-ups and makes a call after Stop return false at once.
bool StandinState::Sleep(double seconds) const {
    std::unique_lock lock(mutex_);
    auto wait = std::chrono::duration<double>(std::max(0.0, seconds));
    return !stopped_.wait_for(lock, wait, [this] { return stopping_; });
}

void StandinState::Stop() {
    {
        // The flag changes under the mutex so that a sleeper cannot test it, find it false and
        // then miss the notification. Nothing sets it back, so a stop is final.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
}

bool StandinState::Stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

}  // namespace standin
