/*
 * Turns the server's status codes into words for the user and opens an item's page in the browser.
 * Both the lookup of one word and the list of a type's words read the same constant table, so a
 * new row reaches both. Opening a page checks the type and the id first, then has GetAPI build the
 * link and hands it to the platform's browser hook.
 */
#include "api/StatusNames.h"

#include <array>

#include "api/RequestUrls.h"
#include "platform/Browser.h"
#include "platform/Trace.h"

namespace plenko {
namespace {

struct StatusRow {
    // Type and code together are the key: "closed" has rows for btTask, btBug and btStory but none
    // for btTodo.
    BrowseType type;
    const char* code;
    const char* zhCn;  // also every language other than zh_tw and en
    const char* zhTw;
    const char* en;
};

// Fixed words, not catalogue texts: they name the server's own status codes.
constexpr std::array<StatusRow, 16> kStatusRows = {{
    {btTodo, "wait", "未开始", "未開始", "Wait"},
    {btTodo, "doing", "进行中", "進行中", "Doing"},
    {btTodo, "done", "已完成", "已完成", "Done"},
    {btTask, "wait", "未开始", "未開始", "Wait"},
    {btTask, "pause", "已暂停", "已暫停", "Paused"},
    {btTask, "done", "已完成", "已完成", "Done"},
    {btTask, "doing", "进行中", "進行中", "Doing"},
    {btTask, "closed", "已关闭", "已關閉", "Closed"},
    {btTask, "cancel", "已取消", "已取消", "Cancel"},
    {btBug, "resolved", "已解决", "已解決", "Resolved"},
    {btBug, "closed", "已关闭", "已關閉", "Closed"},
    {btBug, "active", "激活", "激活", "Active"},
    {btStory, "draft", "草稿", "草稿", "Draft"},
    {btStory, "closed", "已关闭", "已關閉", "Closed"},
    {btStory, "changed", "已变更", "已变更", "Changed"},
    {btStory, "active", "激活", "激活", "Active"},
}};

}  // namespace

std::string GetStatusName(BrowseType type, const std::string& status) {
    return GetStatusName(type, status, User.Lang);
}

std::string GetStatusName(BrowseType type, const std::string& status, const std::string& lang) {
    for (const StatusRow& row : kStatusRows) {
        if (row.type != type || status != row.code) continue;
        if (lang == "en") return row.en;
        if (lang == "zh_tw") return row.zhTw;
        return row.zhCn;
    }
    // A code without a row is shown as the server sent it, so btTodo with "closed" gives "closed"
    // in every language.
    return status;
}

bool IsWellFormedItemId(std::string_view id) {
    if (id.size() > kMaxItemIdBytes) return false;
    for (const char c : id) {
        // Explicit ASCII ranges keep the test independent of the locale; bytes of 0x80 and above
        // fail it.
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

std::vector<std::string> StatusNamesOf(BrowseType type, const std::string& lang) {
    std::vector<std::string> names;
    for (const StatusRow& row : kStatusRows) {
        // Going through GetStatusName keeps the choice of language in one place.
        if (row.type == type) names.push_back(GetStatusName(type, row.code, lang));
    }
    return names;
}

bool ViewObject(BrowseType type, const std::string& id) {
    try {
        // Must come before BrowseTypeNames is indexed by type below.
        if (type < 0 || type >= kBrowseTypeCount) return false;
        // Only one "#" is dropped: "#42" becomes "42", while "##42" keeps a "#" and is refused
        // below.
        const std::string number = (!id.empty() && id[0] == '#') ? id.substr(1) : id;
        // A malformed id is shown cut, never sent: the page it would name is not its item's.
        if (!IsWellFormedItemId(number)) {
            Trace("ViewObject: malformed item id, nothing opened", number);
            return false;
        }
        std::string url;
        if (type == btTodo) {
            url = GetAPI({{"module", "my"},
                          {"method", "todo"},
                          {"type", "today"},
                          {"viewType", "html"}}) +
                  "#todo-" + number;
        } else {
            url = GetAPI({{"module", BrowseTypeNames[type]},
                          {"method", "view"},
                          {"id", number},
                          {"viewType", "html"}});
        }
        return platform::OpenUrl(url);
    } catch (...) {
        // GetAPI can throw ApiError; the caller then sees the same false as for a refused id.
        return false;
    }
}

}  // namespace plenko
