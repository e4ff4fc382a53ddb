/*
 * Checks the global tables and records behind the API, along with a few small helpers. The
 * StateTest cases follow the life of that state: empty tables, filled by InitPlenkoAPI, the
 * configuration dropped by DestroyPlenkoAPI, and everything put back by ResetPlenkoAPIForTesting.
 * As the state is global, those tests go through a fixture, while the tests of TDataResult,
 * FormatVersion, Max and Min need none.
 */
#include <gtest/gtest.h>

#include "api/ApiState.h"
#include "support/CleanState.h"
#include "support/VersionText.h"

namespace {

using plenko::BrowseSubTypeNames;
using plenko::BrowseSubTypes;
using plenko::BrowseTypeListNames;
using plenko::BrowseTypeNames;
using plenko::BrowseTypes;
using plenko::btBug;
using plenko::btStory;
using plenko::btTask;
using plenko::btTodo;
using plenko::closedBy;
using plenko::DestroyPlenkoAPI;
using plenko::FormatVersion;
using plenko::InitPlenkoAPI;
using plenko::Json;
using plenko::kBrowseSubTypeCount;
using plenko::kBrowseTypeCount;
using plenko::Max;
using plenko::Min;
using plenko::PageRecord;
using plenko::PageRecords;
using plenko::ResetPlenkoAPIForTesting;
using plenko::resolvedBy;
using plenko::ServerConfig;
using plenko::TDataResult;
using plenko::today;
using plenko::User;

class StateTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so this member is constructed before the
    // test body and destroyed after it. The first test relies on finding the tables still empty.
    testsupport::CleanState clean;
};

TEST_F(StateTest, TablesAreEmptyUntilInitFillsThem) {
    for (const auto& name : BrowseTypeNames) EXPECT_EQ(name, "");
    for (const auto& name : BrowseTypeListNames) EXPECT_EQ(name, "");
    for (const auto& name : BrowseSubTypeNames) EXPECT_EQ(name, "");

    InitPlenkoAPI();

    EXPECT_EQ(BrowseTypeNames[btBug], "bug");
    EXPECT_EQ(BrowseTypeListNames[btStory], "stories");
    const std::array<std::string, 4> kinds = {"todo", "task", "bug", "story"};
    const std::array<std::string, 4> lists = {"todos", "tasks", "bugs", "stories"};
    const std::array<std::string, 10> filters = {
        "today",    "yesterday",  "thisweek", "lastweek",   "assignedTo",
        "openedBy", "reviewedBy", "closedBy", "finishedBy", "resolvedBy"};
    // The order matters as much as the words, since callers index these arrays with the
    // enumerators: "bug" is at index 2, and BrowseTypeNames[btBug] must find it there.
    EXPECT_EQ(BrowseTypeNames, kinds);
    EXPECT_EQ(BrowseTypeListNames, lists);
    EXPECT_EQ(BrowseSubTypeNames, filters);
    // Each entry equals its own index, so an enumerator and a table position can be used for one
    // another.
    for (int i = 0; i < kBrowseTypeCount; ++i) EXPECT_EQ(BrowseTypes[i], i);
    for (int i = 0; i < kBrowseSubTypeCount; ++i) EXPECT_EQ(BrowseSubTypes[i], i);
}

TEST_F(StateTest, InitLeavesUserServerConfigAndPagersAlone) {
    User.Url = "http://pm";
    ServerConfig = Json{{"sessionID", "x"}};
    // Pagers are kept per type and filter; this sets one of them to a value that a refill would
    // lose.
    PageRecords[btTask][closedBy].PageID = 4;

    InitPlenkoAPI();

    EXPECT_EQ(User.Url, "http://pm");
    ASSERT_TRUE(ServerConfig.has_value());
    EXPECT_EQ(PageRecords[btTask][closedBy].PageID, 4);
}

TEST_F(StateTest, DestroyReleasesServerConfigAndIsHarmlessWithoutOne) {
    // Called with no configuration present first, then with one: both must end with an empty
    // ServerConfig.
    DestroyPlenkoAPI();
    EXPECT_FALSE(ServerConfig.has_value());

    ServerConfig = Json{{"sessionID", "x"}};
    DestroyPlenkoAPI();
    EXPECT_FALSE(ServerConfig.has_value());
}

// Gives each field checked below a value other than its default, so that a field the reset forgets
// is noticed.
TEST_F(StateTest, ResetPutsEveryPieceOfStateBack) {
    InitPlenkoAPI();
    User.Url = "u";
    User.Account = "a";
    User.PassMd5 = "p";
    User.Role = "r";
    User.AutoSignIn = true;
    User.RememberMe = true;
    User.Lang = "en";
    User.CloseOption = -1;
    ServerConfig = Json::object();
    PageRecords[btStory][resolvedBy] = PageRecord{"ok", 1, 2, 3, 4, "c"};

    ResetPlenkoAPIForTesting();

    EXPECT_EQ(BrowseTypeNames[btTodo], "");
    EXPECT_EQ(BrowseSubTypeNames[resolvedBy], "");
    // The joined string is empty only if each of the five parts is.
    EXPECT_EQ(User.Url + User.Account + User.PassMd5 + User.Role + User.Lang, "");
    EXPECT_FALSE(User.AutoSignIn);
    EXPECT_FALSE(User.RememberMe);
    EXPECT_EQ(User.CloseOption, 0);
    EXPECT_FALSE(ServerConfig.has_value());
    const PageRecord& record = PageRecords[btStory][resolvedBy];
    EXPECT_EQ(record.Status, "");
    // The four numbers were 1 to 4, a sum of 10, so one left behind would keep the sum above 0.
    EXPECT_EQ(record.PageID + record.PageTotal + record.RecPerPage + record.RecTotal, 0);
    EXPECT_EQ(record.PageCookie, "");
}

TEST(DataResultTest, NewResultDefaults) {
    // A result starts out successful, so code that fails has to clear Success itself.
    const TDataResult result;
    EXPECT_TRUE(result.Success);
    EXPECT_EQ(result.Message, "");
    EXPECT_FALSE(result.IsFirstPage);
    EXPECT_EQ(result.Data, nullptr);
    EXPECT_EQ(result.Type, btTodo);
    EXPECT_EQ(result.SubType, today);
    EXPECT_EQ(result.Pager.Status, "");
    EXPECT_EQ(result.Pager.PageID, 0);
}

TEST(FormatVersionTest, Patterns) {
    struct Case {
        std::string pattern;
        std::string expected;
    };
    using testsupport::VersionText;
    // A pattern may hold a single %s or up to four %d. Mixing them, a second %s, a fifth %d or any
    // other conversion returns the pattern unchanged. In "v%02d %%" the major version is padded to
    // two digits, so 7 would give "v07 %".
    const std::vector<Case> cases = {
        {"%s", "Release"},
        {"%d.%d", VersionText(2)},
        {"build %d.%d.%d ", "build " + VersionText(3) + " "},
        {"%d.%d.%d.%d", VersionText(4)},
        {"v%02d %%", std::string(PLENKO_VERSION_MAJOR < 10 ? "v0" : "v") + VersionText(1) + " %"},
        {"no numbers", "no numbers"},
        // Anything a formatter could trip over is shown as it stands.
        {"%s.%d", "%s.%d"},
        {"%s%s", "%s%s"},
        {"%d.%d.%d.%d.%d", "%d.%d.%d.%d.%d"},
        {"%n", "%n"},
        {"%#d", "%#d"},
        {"%ld", "%ld"},
        {"%*d", "%*d"},
        {"%999999999d", "%999999999d"},
        {"trailing %", "trailing %"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatVersion(c.pattern), c.expected) << c.pattern;
}

// Each pair is tried in both orders, so returning a fixed argument would fail. The negative value
// would also expose an unsigned comparison.
TEST(MaxMinTest, PickTheRightOne) {
    EXPECT_EQ(Max(3, -4), 3);
    EXPECT_EQ(Max(-4, 3), 3);
    EXPECT_EQ(Min(3, -4), -4);
    EXPECT_EQ(Min(-4, 3), -4);
}

}  // namespace
