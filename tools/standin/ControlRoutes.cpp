/*
 * Answers the control requests of a test by reading or changing the shared StandinState, which the
 * ordinary Plenko replies also draw on. ServeControl cuts the prefix off the path and picks a
 * handler by the name that remains. ServeAddItems and ServeBench check their parameters before
 * they touch the state, so a refused request adds or replaces nothing. The fixed HTTP cases use
 * the state only to sleep.
 */
#include "standin/ControlRoutes.h"

#include <charconv>
#include <memory>

#include "standin/ListReply.h"
#include "standin/Replies.h"
#include "standin/RequestTarget.h"

namespace standin {

namespace {

void ReplyError(httplib::Response& res, const std::string& error) {
    ReplyJson(res, {{"ok", false}, {"error", error}}, 400);
}

// Absent, malformed and out-of-range values all come back as nothing, so a caller that has a
// default must first test for the parameter itself. The number must fill the whole text: "12x"
// stops from_chars before end and is refused.
std::optional<long> WholeParam(const RequestTarget& target, const std::string& name, long low,
                               long high) {
    auto text = target.Param(name);
    if (!text) return std::nullopt;
    long value = 0;
    const char* end = text->data() + text->size();
    auto [ptr, ec] = std::from_chars(text->data(), end, value);
    if (ec != std::errc() || ptr != end || value < low || value > high) return std::nullopt;
    return value;
}

void ServeAddItems(StandinState& state, const RequestTarget& target, httplib::Response& res) {
    auto kind = KindIndex(target.Param("kind").value_or("todo"));
    if (!kind) return ReplyError(res, "kind: todo, task, bug or story");
    auto filterWord = target.Param("filter");
    auto filter = filterWord ? FilterIndex(*filterWord) : DefaultFilter(*kind);
    if (!filter) return ReplyError(res, "unknown filter");
    long count = 1;
    // Without this test a missing count would be refused like a bad one instead of meaning 1.
    if (target.Param("count")) {
        auto asked = WholeParam(target, "count", 1, 10000);
        if (!asked) return ReplyError(res, "count: 1 to 10000");
        count = *asked;
    }
    nlohmann::json ids = nlohmann::json::array();
    for (long id : state.AddItems(*kind, *filter, static_cast<int>(count)))
        ids.push_back(std::to_string(id));
    ReplyJson(res, {{"ok", true}, {"ids", std::move(ids)}});
}

// Built once here, before any timing, so that a benchmark measures the client alone.
void ServeBench(StandinState& state, const RequestTarget& target, httplib::Response& res) {
    // The word is tested first because WholeParam would refuse it as not a number.
    if (target.Param("items") == "off") {
        state.SetBenchBody(nullptr);
        return ReplyJson(res, {{"ok", true}});
    }
    auto items = WholeParam(target, "items", 0, 1000000);
    if (!items) return ReplyError(res, "items: 0 to 1000000, or off");
    auto kind = KindIndex(target.Param("kind").value_or("todo"));
    if (!kind) return ReplyError(res, "kind: todo, task, bug or story");
    std::vector<Item> all;
    all.reserve(static_cast<std::size_t>(*items));
    for (long id = *items; id >= 1; --id) all.push_back(SampleItem(*kind, id));
    // One page holds everything: items=5000 gives perPage 5000 and pageTotal 1. items=0 gives a
    // page size of 1, an empty list and pageID 0.
    const int perPage = static_cast<int>(std::max(1L, *items));
    auto body = std::make_shared<const std::string>(
        ListBody(*kind, ListData(*kind, all, 1, perPage, "bench"), ""));
    state.SetBenchBody(body);
    ReplyJson(res, {{"ok", true}, {"bytes", body->size()}});
}

void ServeFixedHttp(const StandinState& state, const std::string& name, const RequestTarget& target,
                    httplib::Response& res) {
    if (name == "500") {
        res.status = 500;
        res.set_content(
            "<html>\n<head><title>500 Internal Server Error</title></head>\n"
            "<body><h1>Internal Server Error</h1></body>\n</html>\n",
            "text/html; charset=utf-8");
    } else if (name == "brace") {
        res.set_content("{}", "application/json");
    } else if (name == "empty") {
        res.status = 200;
        res.set_content("", "text/plain");
    } else if (name == "lf") {
        res.set_content("first\nsecond\nthird\n", "text/plain; charset=utf-8");
    } else if (name == "redirect") {
        res.status = 302;
        res.set_header("Location", "/__standin/http/brace");
        res.set_content("moved", "text/plain");
    } else if (name == "slow") {
        double seconds = 1;
        // Text that is no number or overflows a double throws and leaves the 1 second set above;
        // "2x" is read as 2.
        try {
            seconds = std::stod(target.Param("seconds").value_or("1"));
        } catch (const std::exception&) {
        }
        // Written as a negation so that NaN, which fails any ordered comparison, becomes 0 along
        // with the negatives; infinity is cut to 600 below.
        if (!(seconds >= 0)) seconds = 0;
        state.Sleep(std::min(seconds, 600.0));
        res.set_content("slow", "text/plain");
    } else {
        ReplyNotFound(res, "no such fixed case");
    }
}

}  // namespace

void ServeControl(StandinState& state, const std::string& rawTarget, httplib::Response& res) {
    const RequestTarget target = ParseTarget(rawTarget);
    // sizeof counts the closing NUL, hence the minus 1: "/__standin/log" loses 11 characters and
    // leaves "log". The path must start with the prefix; one shorter than it would make substr
    // throw.
    const std::string name = target.path.substr(sizeof(kControlPrefix) - 1);
    if (name == "log") {
        ReplyJson(res, state.LogEntries());
    } else if (name == "clear-log") {
        state.ClearLog();
        ReplyJson(res, {{"ok", true}});
    } else if (name == "set") {
        std::string error = state.Configure(target.query);
        if (!error.empty()) return ReplyError(res, error);
        ReplyJson(res, {{"ok", true}});
    } else if (name == "forget-sessions") {
        ReplyJson(res, {{"ok", true}, {"sessionID", state.ForgetSessions()}});
    } else if (name == "add-items") {
        ServeAddItems(state, target, res);
    } else if (name == "bench") {
        ServeBench(state, target, res);
    } else if (name.rfind("http/", 0) == 0) {
        ServeFixedHttp(state, name.substr(5), target, res);
    } else {
        ReplyError(res, "unknown control endpoint: " + name);
    }
}

}  // namespace standin
