/*
 * Defines the state the API client shares as plain globals, and turns version patterns into text.
 * InitPlenkoAPI fills the name and enum tables, while DestroyPlenkoAPI drops just the discovery
 * reply and leaves tables, user settings and page records as they are. FormatVersion needs none of
 * this state, so it also works before InitPlenkoAPI. No function here takes a lock.
 */
#include "api/ApiState.h"

#include <cstdio>
#include <cstring>

#include "plenko/Version.h"

namespace plenko {

std::array<std::string, kBrowseTypeCount> BrowseTypeNames;
std::array<std::string, kBrowseTypeCount> BrowseTypeListNames;
std::array<std::string, kBrowseSubTypeCount> BrowseSubTypeNames;
std::array<BrowseType, kBrowseTypeCount> BrowseTypes{};
std::array<BrowseSubType, kBrowseSubTypeCount> BrowseSubTypes{};

UserConfig User;
std::optional<Json> ServerConfig;
std::array<std::array<PageRecord, kBrowseSubTypeCount>, kBrowseTypeCount> PageRecords;

namespace {

constexpr int kVersionMajor = PLENKO_VERSION_MAJOR;
constexpr int kVersionMinor = PLENKO_VERSION_MINOR;
constexpr int kVersionRelease = PLENKO_VERSION_PATCH;
constexpr int kVersionBuild = PLENKO_VERSION_TWEAK;

// Skips at most two digits; a longer width or precision would let a pattern ask for a huge text.
bool SkipSmallNumber(const std::string& pattern, size_t& i) {
    size_t digits = 0;
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') ++i, ++digits;
    // No digits at all also passes, since width and precision are optional.
    return digits <= 2;
}

// A pattern is handed to snprintf only when every conversion is a plain %d (flags, small width
// and precision allowed) and there are at most four of them; anything else is shown as text.
bool SafeVersionPattern(const std::string& pattern) {
    int conversions = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        ++i;
        // "%%" prints a literal percent sign and takes no argument, so it does not count towards
        // the four.
        if (i < pattern.size() && pattern[i] == '%') continue;
        while (i < pattern.size() && std::strchr("-+ 0", pattern[i]) != nullptr) ++i;
        if (!SkipSmallNumber(pattern, i)) return false;
        if (i < pattern.size() && pattern[i] == '.') {
            ++i;
            if (!SkipSmallNumber(pattern, i)) return false;
        }
        // Refuses a lone "%" at the end, "*" and length modifiers as in "%ld": each argument
        // passed is an int.
        if (i >= pattern.size() || (pattern[i] != 'd' && pattern[i] != 'i')) return false;
        if (++conversions > 4) return false;
    }
    return true;
}

}  // namespace

void InitPlenkoAPI() {
    BrowseTypeNames = {"todo", "task", "bug", "story"};
    BrowseTypeListNames = {"todos", "tasks", "bugs", "stories"};
    // Positions must match the enum values: assignedTo is 4, so its name is the fifth entry.
    BrowseSubTypeNames = {"today",    "yesterday",  "thisweek", "lastweek",   "assignedTo",
                          "openedBy", "reviewedBy", "closedBy", "finishedBy", "resolvedBy"};
    BrowseTypes = {btTodo, btTask, btBug, btStory};
    BrowseSubTypes = {today,    yesterday,  thisweek, lastweek,   assignedTo,
                      openedBy, reviewedBy, closedBy, finishedBy, resolvedBy};
}

void DestroyPlenkoAPI() {
    ServerConfig.reset();
}

void ResetPlenkoAPIForTesting() {
    BrowseTypeNames = {};
    BrowseTypeListNames = {};
    BrowseSubTypeNames = {};
    BrowseTypes = {};
    BrowseSubTypes = {};

    // Cleared field by field because the atomic members make UserConfig non-assignable; a new
    // field needs its own line here.
    User.Url.clear();
    User.Account.clear();
    User.PassMd5.clear();
    User.Role.clear();
    User.AutoSignIn = false;
    User.RememberMe = false;
    User.Lang.clear();
    User.CloseOption = 0;

    ServerConfig.reset();
    for (auto& row : PageRecords)
        for (auto& record : row) record = PageRecord{};
}

std::string FormatVersion(const std::string& pattern) {
    // Must come before the check, which refuses "%s".
    if (pattern == "%s") return "Release";
    if (!SafeVersionPattern(pattern)) return pattern;
    char buffer[512];
    const int size = std::snprintf(buffer, sizeof buffer, pattern.c_str(), kVersionMajor,
                                   kVersionMinor, kVersionRelease, kVersionBuild);
    if (size < 0) return pattern;
    // The size excludes the terminating null, so 511 characters still fit; 600 take a second pass
    // into 601 bytes, then trimmed to 600.
    if (static_cast<size_t>(size) < sizeof buffer) return std::string(buffer, size);
    std::string out(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern.c_str(), kVersionMajor, kVersionMinor,
                  kVersionRelease, kVersionBuild);
    out.resize(static_cast<size_t>(size));
    return out;
}

}  // namespace plenko
