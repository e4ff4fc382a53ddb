/*
 * Answers a client as the server would, from a copy of the settings and the shared StandinState.
 * ServePlenko is the way in, and its checks run in a fixed order: discovery, dropped session,
 * readable call, sign-in, live session, sign-out, known page, signed-in session, then a list or an
 * item page. A client therefore asks for discovery first, signs in with the session and rand it
 * got there, and names that session in its later requests.
 */
#include "standin/PlenkoRoutes.h"

#include <charconv>
#include <ctime>

#include "standin/ListReply.h"
#include "standin/Md5.h"
#include "standin/Replies.h"
#include "standin/RequestTarget.h"

namespace standin {

namespace {

// Indexed by the same kind number as kKindWords, so the two orders must agree.
const char* const kKindCaptions[] = {"待办", "任务", "Bug", "需求"};

std::optional<long> ToLong(const std::string& text) {
    long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The decimal text that the digest mixes in: an integer, or a string holding one.
std::optional<std::string> RandDecimal(const std::optional<nlohmann::json>& rand) {
    if (!rand) return std::nullopt;
    if (rand->is_number_integer()) return rand->dump();
    if (rand->is_string()) {
        // Going through a number normalises the text: "007" is mixed in as "7".
        if (auto value = ToLong(rand->get<std::string>())) return std::to_string(*value);
    }
    return std::nullopt;
}

void ServeDiscovery(StandinState& state, const Settings& settings, httplib::Response& res) {
    // The faults return before HandOutSession, so a bent discovery reply hands out no session.
    if (settings.fault == "discovery-html")
        return ReplyHtml(res, 200, "Plenko", "<h1>欢迎使用 Plenko</h1>\n<p>这不是配置接口。</p>");
    if (settings.fault == "discovery-array") return ReplyJsonText(res, "[1,2,3]");
    if (settings.fault == "discovery-empty") return ReplyJsonText(res, "");

    nlohmann::ordered_json reply;
    reply["version"] = "18.0";
    reply["requestType"] = settings.requestType;
    reply["requestFix"] = "-";
    reply["moduleVar"] = "m";
    reply["methodVar"] = "f";
    reply["viewVar"] = "t";
    reply["sessionVar"] = settings.sessionName;
    reply["sessionName"] = settings.sessionName;
    reply["sessionID"] = state.HandOutSession();
    // ServeLogin takes its rand from the same setting; when it is unset the member is left out
    // here and sign-in is refused there.
    if (settings.rand) reply["rand"] = *settings.rand;
    reply["expiredTime"] = 1440;
    reply["serverTime"] = static_cast<long long>(std::time(nullptr));
    ReplyJsonText(res, reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool WantsHtml(const PlenkoCall& call) {
    return call.view == "html";
}

// Both forms carry "need login"; the HTML one has status 200, so a client must read the body to
// notice it.
void ReplyNeedLogin(const PlenkoCall& call, httplib::Response& res) {
    if (WantsHtml(call)) return ReplyHtml(res, 200, "登录", "<h1>请先登录</h1>\n<p>need login</p>");
    ReplyJson(res, {{"status", "failed"}, {"reason", "need login"}});
}

// The live session the request names under name, if any.
std::optional<std::string> SessionOf(const StandinState& state, const RequestTarget& target,
                                     const std::string& name) {
    auto value = target.Param(name);
    if (!value || !state.Live(*value)) return std::nullopt;
    return value;
}

// A session the server has dropped: it no longer knows the request's session at all, so, like
// the real server, it answers with its sign-in page, whatever the request asked for.
bool SessionForgotten(const StandinState& state, const RequestTarget& target,
                      const Settings& settings) {
    // ServeLogin may accept a session under the fallback name, so a dropped one is looked for
    // under both.
    for (const std::string& name : {settings.sessionName, std::string("sid")}) {
        auto value = target.Param(name);
        if (value && state.Forgotten(*value)) return true;
    }
    return false;
}

void ReplySignInPage(httplib::Response& res) {
    ReplyHtml(res, 200, "用户登录 - Plenko",
              "<form method=\"post\" action=\"/user-login.html\">\n"
              "<input name=\"account\"> <input name=\"password\" type=\"password\">\n"
              "<button type=\"submit\">登录</button>\n</form>");
}

void ServeLogin(StandinState& state, const Settings& settings, const RequestTarget& target,
                const PlenkoCall& call, httplib::Response& res) {
    // Without a session name the client's path-form sign-in falls back to "sid".
    std::optional<std::string> session = SessionOf(state, target, settings.sessionName);
    if (!session && !call.queryForm && settings.sessionName.empty())
        session = SessionOf(state, target, "sid");
    if (!session) return ReplyNeedLogin(call, res);

    const std::string account = target.Param("account").value_or("");
    const std::string digest = target.Param("password").value_or("");
    const auto rand = RandDecimal(settings.rand);
    std::string reason;
    // The order matters: rand is known to be set before the last test dereferences it. The digest
    // expected is the MD5 of the password's hex MD5 followed by rand's decimal text, so rand 42
    // appends "42" to the 32 digits before the second hash.
    if (settings.fault == "login-refused")
        reason = "登录已被拒绝。";
    else if (!rand)
        reason = "服务器没有可用的随机数。";
    else if (account != settings.account || digest != Md5Hex(Md5Hex(settings.password) + *rand))
        reason = "登录失败，请检查您的用户名或密码是否填写正确。";
    if (!reason.empty()) {
        // A failed attempt also signs out a session that was signed in before.
        state.SetSignedIn(*session, false);
        return ReplyJson(res, {{"status", "failed"}, {"reason", reason}});
    }
    state.SetSignedIn(*session, true);
    nlohmann::ordered_json user;
    user["id"] = "1";
    user["account"] = account;
    user["realname"] = "演示用户";
    user["role"] = "dev";
    user["email"] = "demo@example.com";
    nlohmann::ordered_json reply;
    reply["status"] = "success";
    reply["user"] = std::move(user);
    ReplyJsonText(res, reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

struct PageAsked {
    long pageId = 1;
    int perPage = 0;  // 0: the server's default
};

PageAsked ReadPage(const RequestTarget& target, const PlenkoCall& call) {
    std::optional<std::string> perPage, pageId;
    // The path form is read from its end, since the number of words before the total differs
    // between lists. For my-task-F-id_desc-45-20-3 the last word gives page 3 and the one before
    // it 20 a page.
    if (call.queryForm) {
        perPage = target.Param("recPerPage");
        pageId = target.Param("pageID");
    } else if (call.words.size() >= 4) {
        // my-todo-F--all-id_desc,status,begin-T-P-N or my-KIND-F-id_desc-T-P-N
        perPage = call.words[call.words.size() - 2];
        pageId = call.words.back();
    }
    PageAsked asked;
    // Unreadable text means page 1; 0 and page numbers past the end are passed on for ListData to
    // clamp.
    if (pageId) asked.pageId = ToLong(*pageId).value_or(1);
    if (perPage) {
        long value = ToLong(*perPage).value_or(0);
        // Outside 1 to 10000 perPage stays 0, and ServeList falls back to settings.recPerPage.
        if (value > 0 && value <= 10000) asked.perPage = static_cast<int>(value);
    }
    return asked;
}

void ServeTodoPage(const StandinState& state, httplib::Response& res) {
    std::string body = "<h1>我的待办：今日</h1>\n<ul>\n";
    // The page shows filter 0 whatever filter the request named.
    for (const Item& item : state.ListCopy(kTodo, 0))
        body += "<li id=\"todo-" + std::to_string(item.id) + "\">#" + std::to_string(item.id) +
                " " + HtmlEscape(item.title) + " (" + HtmlEscape(item.status) + ")</li>\n";
    body += "</ul>";
    ReplyHtml(res, 200, "我的待办", body);
}

void ServeList(const StandinState& state, const Settings& settings, int kind,
               const RequestTarget& target, const PlenkoCall& call, httplib::Response& res) {
    const std::string filterWord = call.queryForm
                                       ? target.Param("type").value_or("")
                                       : (call.words.empty() ? std::string() : call.words.front());
    if (WantsHtml(call)) {
        if (kind == kTodo) return ServeTodoPage(state, res);
        return ReplyNotFound(res, "no page for this list");
    }
    // The prepared body goes out before the access and filter checks, so while it is set an
    // unknown filter or a denied list gets it too.
    if (auto bench = state.BenchBody()) return ReplyJsonText(res, *bench);
    if (settings.deniedList == kKindWords[kind])
        return ReplyJson(res, {{"status", "failed"}, {"reason", "access denied"}});

    auto filter = FilterIndex(filterWord);
    if (!filter) return ReplyJson(res, {{"status", "failed"}, {"reason", "unknown type"}});
    PageAsked asked = ReadPage(target, call);
    auto data = ListData(kind, state.ListCopy(kind, *filter), asked.pageId,
                         asked.perPage > 0 ? asked.perPage : settings.recPerPage,
                         std::string(kKindWords[kind]) + "-" + filterWord);
    ReplyJsonText(res, ListBody(kind, std::move(data), settings.fault));
}

void ServeItemPage(const StandinState& state, int kind, const RequestTarget& target,
                   const PlenkoCall& call, httplib::Response& res) {
    const std::string idText = call.queryForm
                                   ? target.Param(std::string(kKindWords[kind]) + "ID").value_or("")
                                   : (call.words.empty() ? std::string() : call.words.front());
    auto id = ToLong(idText);
    // id is tested first, so text that is no number ends as not found, like an unknown id.
    auto item = id ? state.FindItem(kind, *id) : std::nullopt;
    const std::string caption = kKindCaptions[kind];
    if (!item) return ReplyNotFound(res, caption + " #" + idText + " 不存在");
    ReplyHtml(res, 200, caption + " #" + idText,
              "<h1>" + caption + " #" + idText + "</h1>\n<p>" + HtmlEscape(item->title) +
                  "</p>\n<p>状态：" + HtmlEscape(item->status) + "</p>");
}

}  // namespace

void ServePlenko(StandinState& state, const std::string& rawTarget, httplib::Response& res) {
    // One copy serves the whole request, so a control request that changes the settings meanwhile
    // cannot mix old and new values in one reply.
    const Settings settings = state.Current();
    const RequestTarget target = ParseTarget(rawTarget);
    if (target.path == "/index.php" && target.Param("mode") == "getconfig")
        return ServeDiscovery(state, settings, res);

    // Comes after discovery, so that a client with a dropped session can still fetch a new one,
    // and before ReadCall, so that even an unreadable path gets the sign-in page.
    if (SessionForgotten(state, target, settings)) return ReplySignInPage(res);
    auto call = ReadCall(target);
    if (!call) return ReplyNotFound(res, "no such page");
    if (call->module == "user" && call->method == "login")
        return ServeLogin(state, settings, target, *call, res);

    const std::optional<std::string> session = SessionOf(state, target, settings.sessionName);
    if (!session) return ReplyNeedLogin(*call, res);
    // Needs only a live session, signed in or not, so signing out before signing in also succeeds.
    if (call->module == "user" && call->method == "logout") {
        state.SetSignedIn(*session, false);
        return ReplyJson(res, {{"status", "success"}});
    }

    // Lists are named my-KIND and item pages KIND-view, so the kind word is the method in one and
    // the module in the other.
    auto listKind = call->module == "my" ? KindIndex(call->method) : std::nullopt;
    auto pageKind = call->method == "view" ? KindIndex(call->module) : std::nullopt;
    if (!listKind && !pageKind) return ReplyNotFound(res, "no such page");
    if (!state.SignedIn(*session)) return ReplyNeedLogin(*call, res);
    if (listKind) return ServeList(state, settings, *listKind, target, *call, res);
    if (WantsHtml(*call)) return ServeItemPage(state, *pageKind, target, *call, res);
    ReplyNotFound(res, "item pages are HTML");
}

}  // namespace standin
