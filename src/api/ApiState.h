// Module state and records of the Plenko API client: the user's settings, the last discovery
// reply, the pager memory of every list, and the result of one list request.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace plenko {

// Member order matters for the settings file and for replies we pass back unchanged.
using Json = nlohmann::ordered_json;

enum BrowseType : int32_t { btTodo = 0, btTask = 1, btBug = 2, btStory = 3 };

enum BrowseSubType : int32_t {
    today = 0,
    yesterday = 1,
    thisweek = 2,
    lastweek = 3,
    assignedTo = 4,
    openedBy = 5,
    reviewedBy = 6,
    closedBy = 7,
    finishedBy = 8,
    resolvedBy = 9,
};

constexpr int kBrowseTypeCount = 4;
constexpr int kBrowseSubTypeCount = 10;

// Filled by InitPlenkoAPI; empty before.
extern std::array<std::string, kBrowseTypeCount> BrowseTypeNames;      // "todo", ...
extern std::array<std::string, kBrowseTypeCount> BrowseTypeListNames;  // "todos", ...
extern std::array<std::string, kBrowseSubTypeCount> BrowseSubTypeNames;
extern std::array<BrowseType, kBrowseTypeCount> BrowseTypes;
extern std::array<BrowseSubType, kBrowseSubTypeCount> BrowseSubTypes;

struct UserConfig {
    std::string Url;
    std::string Account;
    std::string PassMd5;
    std::string Role;
    // The login window's check boxes flip these while a sign-in may be saving on the worker.
    std::atomic<bool> AutoSignIn{false};
    std::atomic<bool> RememberMe{false};
    std::string Lang;
    int32_t CloseOption = 0;
};

extern UserConfig User;

// The JSON object of the last successful discovery; empty before the first one.
extern std::optional<Json> ServerConfig;

struct HandleResult {
    bool Success = false;
    std::string Message;
    // Failed because the server could not be reached at all, rather than by what it answered:
    // a later try may succeed without the user doing anything.
    bool Unreachable = false;
};

struct PageRecord {
    std::string Status;  // "ok" once a first page's pager has been read
    int32_t PageID = 0;
    int32_t PageTotal = 0;
    int32_t RecPerPage = 0;
    int32_t RecTotal = 0;
    std::string PageCookie;
};

extern std::array<std::array<PageRecord, kBrowseSubTypeCount>, kBrowseTypeCount> PageRecords;

// One item of a list as the windows show it, taken from the reply on the worker thread.
struct TListRow {
    // The item's "id" when it is a string, else empty; a malformed one (IsWellFormedItemId)
    // cut for display, so that it fails that test still.
    std::string Id;
    std::string Title;   // "name", else "title", else "-"; cut to what a cell can show
    std::string Status;  // the status code, as the server sends it, cut as a title is
    // An item that is not an object (a malformed list) shows as an empty row and is never
    // announced as new.
    bool IsObject = true;
    bool New = false;  // set by the main window's new-item check, read by the popup
};

// What a successful list reply carried for the windows.
struct TListData {
    // False when the reply had no array under the list's member: the windows then leave the
    // grid as it is, whereas an empty array clears it.
    bool HasList = false;
    std::vector<TListRow> Rows;
};

class TDataResult {
public:
    bool Success = true;
    std::string Message;
    std::unique_ptr<TListData> Data;  // the rows of a successful reply
    PageRecord Pager;
    bool IsFirstPage = false;
    // No reply came (unreachable, time-out, TLS failure, empty body); any other failure is a
    // data failure: the server answered with something that is not the list.
    bool CannotConnect = false;
    BrowseType Type = btTodo;
    BrowseSubType SubType = today;
};

void InitPlenkoAPI();
void DestroyPlenkoAPI();

// Puts every piece of module state back to its program-start value (tests only).
void ResetPlenkoAPIForTesting();

// "%s" gives "Release"; any other pattern is formatted with the project's major, minor, patch
// and tweak numbers (2, 3, 0, 0 for 2.3.0) as int arguments.
std::string FormatVersion(const std::string& pattern);

inline int32_t Max(int32_t a, int32_t b) {
    return a > b ? a : b;
}
inline int32_t Min(int32_t a, int32_t b) {
    return a < b ? a : b;
}

}  // namespace plenko
