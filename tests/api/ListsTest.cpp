/*
 * Checks how a task or bug list is requested, how its reply is read, and what is remembered
 * between pages. LoadDataList works out the page from the request word and the pager stored in
 * PageRecords, fetches it, and has the reply turned into rows and a new pager. Since PageRecords
 * is shared by all loads, the tests set the entry they use before loading and look at it again
 * afterwards. Tests about requests and failures go through a local server, while those about reply
 * contents mostly call ReadListReply directly through ReadTasks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <tuple>
#include <utility>

#include "api/ApiTestFixture.h"
#include "support/LoopbackServer.h"
#include "support/Standin.h"

namespace {

using plenko::btBug;
using plenko::btTask;
using plenko::PageRecord;
using plenko::PageRecords;
using StringsUnit::TextId;
using namespace std::chrono_literals;

// Ties the members in the order in which the tests brace-initialise a PageRecord, so two records
// compare member by member. The tuple holds references into p and must not outlive it; a temporary
// is fine within one EXPECT_EQ.
auto Fields(const PageRecord& p) {
    return std::tie(p.Status, p.PageID, p.PageTotal, p.RecPerPage, p.RecTotal, p.PageCookie);
}

// Puts in place by hand what discovery would have supplied, so a list can be loaded with no
// sign-in request first. The session id s1 is also what the error message test looks for.
void UseServer(const std::string& url) {
    plenko::User.Url = url;
    plenko::ServerConfig =
        plenko::Json{{"requestType", "GET"}, {"sessionName", "sid"}, {"sessionID", "s1"}};
}

// The value of one query parameter in a logged request target, or nothing.
std::optional<std::string> Param(const std::string& target, const std::string& name) {
    // With the "=" in the key and the comparison made right after a separator, neither a longer
    // name nor one that merely ends in name can match. For "/index.php?m=my&pageID=3" and "pageID"
    // the result is "3". The value is returned as sent, without percent-decoding.
    const std::string key = name + "=";
    size_t at = target.find('?');
    while (at != std::string::npos) {
        // Steps from the "?" or "&" to the first character of the parameter, which also moves the
        // search below on to the next separator.
        ++at;
        if (target.compare(at, key.size(), key) == 0) {
            const size_t end = target.find('&', at);
            // For the last parameter there is no further "&", and npos as the length takes the
            // rest of the target.
            return target.substr(at + key.size(),
                                 end == std::string::npos ? end : end - at - key.size());
        }
        at = target.find('&', at);
    }
    return std::nullopt;
}

// Needed for characters of several bytes, since std::string's fill constructor repeats a single
// byte.
std::string Repeat(const std::string& unit, size_t times) {
    std::string text;
    text.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i) text += unit;
    return text;
}

class ListsTest : public apitest::ApiTest {};

// Looks only at the request that was sent: the page asked for is worked out from the stored pager
// before anything reaches the server.
TEST_F(ListsTest, PageRequestsResolveAgainstTheStoredPager) {
    testsupport::Standin standin;
    // The helper's own fatal checks would return only from the helper; this macro ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(testsupport::SignInAsDemo(standin));

    const PageRecord none;
    const PageRecord twoOfFive{"ok", 2, 5, 20, 95, ""};
    const PageRecord fiveOfFive{"ok", 5, 5, 20, 95, ""};
    const PageRecord noPages{"ok", 0, 0, 20, 0, ""};
    struct Case {
        PageRecord stored;
        std::string request;
        std::string page;  // empty: the first page, no paging part in the URL
    };
    // Words may be shortened to their first letter and written in any case, so "P" on page 2 asks
    // for page 1. Moves stop at the last page: "next" on 5 of 5 stays at 5, and with no pages at
    // all it gives 0. Digits are read as a number, so "03" becomes 3, and "-1" is passed on as it
    // is. "+4", "abc" and a number beyond 32 bits fall back to the first page, as does any word
    // while nothing is stored.
    const std::vector<Case> cases = {
        {none, "next", ""},        {twoOfFive, "next", "3"}, {twoOfFive, "prev", "1"},
        {twoOfFive, "last", "5"},  {twoOfFive, "first", ""}, {twoOfFive, "2", "2"},
        {twoOfFive, "abc", ""},    {twoOfFive, "03", "3"},   {twoOfFive, "NEXT", "3"},
        {twoOfFive, "n", "3"},     {twoOfFive, "P", "1"},    {twoOfFive, "", ""},
        {twoOfFive, "+4", ""},     {twoOfFive, "-1", "-1"},  {twoOfFive, "99999999999", ""},
        {fiveOfFive, "next", "5"}, {noPages, "next", "0"},   {noPages, "last", "0"},
    };
    for (const Case& c : cases) {
        // Set anew for each case because a successful load overwrites the entry, and the next case
        // would then start from the wrong page.
        PageRecords[btTask][plenko::assignedTo] = c.stored;
        standin.ClearLog();
        const auto result = plenko::LoadDataList(btTask, plenko::assignedTo, c.request);
        const std::string context = "request \"" + c.request + "\" on page " +
                                    std::to_string(c.stored.PageID) + " of " +
                                    std::to_string(c.stored.PageTotal);
        const auto log = standin.RequestLog();
        // Exactly one request per load, checked fatally because log[0] is read next.
        ASSERT_EQ(log.size(), 1u) << context;
        // A missing parameter and an empty expectation both become "", which is how the first page
        // is written in the table.
        EXPECT_EQ(Param(log[0], "pageID").value_or(""), c.page) << context << ": " << log[0];
        EXPECT_EQ(result->IsFirstPage, c.page.empty()) << context;
        if (!c.page.empty()) {
            // A later page sends back the stored total and page size along with its number.
            EXPECT_EQ(Param(log[0], "recTotal"), std::to_string(c.stored.RecTotal)) << context;
            EXPECT_EQ(Param(log[0], "recPerPage"), "20") << context;
        }
    }
}

// Reply reading, on a first page (nothing stored yet) unless the case says otherwise.
TEST_F(ListsTest, RepliesAreReadIntoThePagerAndData) {
    // The handler returns whatever this holds when a request arrives. Each load finishes before
    // the next body is assigned, so one server can serve all the cases.
    std::string reply;
    testsupport::LoopbackServer server([&](const httplib::Request&) { return reply; });
    UseServer(server.BaseUrl());

    struct Case {
        const char* name;
        std::string body;
        PageRecord pager;
        bool hasList;  // the data object has the bug list
    };
    // A pager member that is missing or of the wrong type takes its default: page 1, 20 per page,
    // zero for the totals. pageID alone may also be a string, so "3" is read while recTotal "7"
    // counts as missing. Only a non-empty string in "data" is parsed as the document; with an
    // object there, the reply itself is read, which is why the outer pageID 2 wins over 9 and the
    // inner bug list is not found. The first case has tasks, but bugs were asked for, so it has no
    // list either.
    const std::vector<Case> cases = {
        {"full pager",
         R"({"tasks":[],"pager":{"pageID":1,"recPerPage":50,"pageTotal":4,"recTotal":180,"pageCookie":"c"}})",
         {"ok", 1, 4, 50, 180, "c"},
         false},
        {"empty pager takes every default", R"({"pager":{}})", {"ok", 1, 0, 20, 0, ""}, false},
        {"pageID as a string", R"({"pager":{"pageID":"3"}})", {"ok", 3, 0, 20, 0, ""}, false},
        {"fractional pageID rounds", R"({"pager":{"pageID":2.6}})", {"ok", 3, 0, 20, 0, ""}, false},
        {"recTotal as a string counts as missing",
         R"({"pager":{"recTotal":"7","pageTotal":2}})",
         {"ok", 1, 2, 20, 0, ""},
         false},
        {"data as text",
         R"({"status":"success","data":"{\"bugs\":[],\"pager\":{\"pageID\":2}}","md5":"x"})",
         {"ok", 2, 0, 20, 0, ""},
         true},
        {"empty data text: the reply is the data",
         R"({"data":"","pager":{"pageTotal":1},"bugs":[]})",
         {"ok", 1, 1, 20, 0, ""},
         true},
        {"data as object with a pager beside it",
         R"({"data":{"pager":{"pageID":9},"bugs":[]},"pager":{"pageID":2}})",
         {"ok", 2, 0, 20, 0, ""},
         false},
    };
    for (const Case& c : cases) {
        // Without this the pager of the case before would still be stored.
        PageRecords[btBug][plenko::today] = PageRecord();
        reply = c.body;
        const auto result = plenko::LoadDataList(btBug, plenko::today, "");
        ASSERT_TRUE(result->Success) << c.name << ": " << result->Message;
        EXPECT_TRUE(result->IsFirstPage) << c.name;
        EXPECT_EQ(Fields(result->Pager), Fields(c.pager)) << c.name;
        // On a first page the pager read is also the one stored, ready for the next request to
        // build on.
        EXPECT_EQ(Fields(PageRecords[btBug][plenko::today]), Fields(c.pager)) << c.name;
        ASSERT_NE(result->Data, nullptr) << c.name;
        EXPECT_EQ(result->Data->HasList, c.hasList) << c.name;
        EXPECT_TRUE(result->Data->Rows.empty()) << c.name;
        EXPECT_EQ(result->Type, btBug);
    }
}

// A reply that cannot be used must leave the stored pager alone, so that the same "next" can be
// tried again from page 2.
TEST_F(ListsTest, DataFailuresKeepTheStoredPager) {
    std::string reply;
    testsupport::LoopbackServer server([&](const httplib::Request&) { return reply; });
    UseServer(server.BaseUrl());
    const PageRecord stored{"ok", 2, 5, 20, 95, "cookie"};

    // The bodies fail at successive stages: no JSON at all, JSON that is no object, a data text
    // with either trouble, then a pager that is missing or no object. An object in "data" does not
    // help, because the pager is looked for beside it. In the last three the pageID is a string
    // that gives no 32-bit number; a pageID that is absent would have taken its default.
    const std::vector<std::string> bodies = {
        "<html><body>Fatal error</body></html>",
        "[1,2]",
        R"({"data":"{not json"})",
        R"({"data":"[1]","pager":{}})",
        R"({"tasks":[]})",
        R"({"pager":[1]})",
        R"({"data":{"pager":{}}})",
        R"({"pager":{"pageID":"abc"}})",
        R"({"pager":{"pageID":""}})",
        R"({"pager":{"pageID":"99999999999"}})",
    };
    for (const std::string& body : bodies) {
        PageRecords[btTask][plenko::openedBy] = stored;
        reply = body;
        const auto result = plenko::LoadDataList(btTask, plenko::openedBy, "next");
        EXPECT_FALSE(result->Success) << body;
        EXPECT_EQ(result->Message, StringsUnit::Text(TextId::rserrordatareturned)) << body;
        EXPECT_EQ(result->Data, nullptr) << body;
        // The result carries an empty pager, not the stored one, so a caller cannot mistake a
        // failure for page 2.
        EXPECT_EQ(Fields(result->Pager), Fields(PageRecord())) << body;
        EXPECT_EQ(Fields(PageRecords[btTask][plenko::openedBy]), Fields(stored)) << body;
    }
}

// An empty body is treated like a refused connection: both set CannotConnect and give the same
// three-line message.
TEST_F(ListsTest, NoReplyIsACannotConnectFailure) {
    testsupport::LoopbackServer server([](const httplib::Request&) { return std::string(); });
    const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort());
    for (const std::string& base : {server.BaseUrl(), closed}) {
        UseServer(base);
        const auto result = plenko::LoadDataList(btTask, plenko::today, "");
        EXPECT_FALSE(result->Success) << base;
        EXPECT_TRUE(result->CannotConnect) << base;
        const auto lines = apitest::Lines(result->Message);
        ASSERT_EQ(lines.size(), 3u) << result->Message;
        EXPECT_EQ(lines[0], StringsUnit::Text(TextId::rserrorcannotconnect));
        // The expected text stops at "sid=" because the session id must not appear after it; the
        // check that follows searches the whole line for s1.
        const std::string request =
            "Request get: " + base + "/index.php?m=my&f=task&type=today&t=json&sid=";
        EXPECT_EQ(lines[1].substr(0, request.size()), request);
        EXPECT_EQ(lines[1].find("s1"), std::string::npos) << "session shown: " << lines[1];
        EXPECT_EQ(lines[2], "Server returned: ");
        EXPECT_EQ(result->Data, nullptr);
        // An empty Status marks an entry with nothing stored, so the failed load has not touched
        // it.
        EXPECT_EQ(PageRecords[btTask][plenko::today].Status, "");
    }
}

// The reply disagrees with the stored pager in every number and in the cookie, yet only its pageID
// of 3 is taken. The totals, page size and cookie of the first page stay in force while paging.
TEST_F(ListsTest, LaterPageChangesOnlyThePageNumber) {
    testsupport::LoopbackServer server([](const httplib::Request&) {
        return std::string(
            R"({"tasks":[{"id":"41"}],"pager":{"pageID":3,"pageTotal":9,"recPerPage":50,"recTotal":1,"pageCookie":"new"}})");
    });
    UseServer(server.BaseUrl());
    PageRecords[btTask][plenko::today] = PageRecord{"ok", 2, 5, 20, 95, "cookie"};

    const auto result = plenko::LoadDataList(btTask, plenko::today, "next");
    ASSERT_TRUE(result->Success) << result->Message;
    EXPECT_FALSE(result->IsFirstPage);
    const PageRecord expected{"ok", 3, 5, 20, 95, "cookie"};
    EXPECT_EQ(Fields(result->Pager), Fields(expected));
    EXPECT_EQ(Fields(PageRecords[btTask][plenko::today]), Fields(expected));
    ASSERT_EQ(result->Data->Rows.size(), 1u);
    EXPECT_EQ(result->Data->Rows[0].Id, "41");
}

TEST_F(ListsTest, LongTitlesAreCutTo256Characters) {
    std::string reply;
    testsupport::LoopbackServer server([&](const httplib::Request&) { return reply; });
    UseServer(server.BaseUrl());

    // The lengths matter below: a cut that counted bytes would keep fewer of these characters, or
    // split one.
    const std::string three = "\xE6\x96\xB0";     // a CJK character, three bytes
    const std::string four = "\xF0\x9F\x98\x80";  // an emoji, four bytes
    struct Case {
        const char* name;
        std::string title;
        std::string kept;
    };
    // The limit counts characters, not bytes. In the mixed case 254 letters, one CJK character and
    // one emoji make 256 characters in 261 bytes, and only the final "d" is dropped.
    const std::vector<Case> cases = {
        {"ascii", std::string(300, 'a'), std::string(256, 'a')},
        {"exactly 256 stays", std::string(256, 'b'), std::string(256, 'b')},
        // 256 bytes would end inside the 86th character.
        {"three-byte characters", Repeat(three, 300), Repeat(three, 256)},
        {"four-byte characters", Repeat(four, 257), Repeat(four, 256)},
        {"mixed at the cut", std::string(254, 'c') + three + four + "d",
         std::string(254, 'c') + three + four},
        // Twice in the reply, which stays within the body limit.
        {"seven megabytes", std::string(7u << 20, 'x'), std::string(256, 'x')},
    };
    for (const Case& c : cases) {
        PageRecords[btTask][plenko::today] = PageRecord();
        // One item carries the text as name and the other as title, so the cut is checked for both
        // sources of a row's title.
        const plenko::Json items =
            plenko::Json::array({{{"id", "1"}, {"name", c.title}, {"status", "wait"}},
                                 {{"id", "2"}, {"title", c.title}}});
        // The pager is an explicit Json::object() because empty braces would make it null.
        reply = plenko::Json{{"tasks", items}, {"pager", plenko::Json::object()}}.dump();
        const auto result = plenko::LoadDataList(btTask, plenko::today, "");
        ASSERT_TRUE(result->Success) << c.name << ": " << result->Message;
        const auto& rows = result->Data->Rows;
        ASSERT_EQ(rows.size(), 2u) << c.name;
        EXPECT_EQ(rows[0].Title, c.kept) << c.name;
        EXPECT_EQ(rows[1].Title, c.kept) << c.name;
        EXPECT_EQ(rows[0].Status, "wait") << c.name;
    }
}

// Reads body as a first page of the task list, with nothing stored before: once handed over,
// as a load hands over the body it fetched (whose buffer then takes the data text), and once
// left to its caller. Both readings must agree.
std::unique_ptr<plenko::TDataResult> ReadTasks(const std::string& body) {
    // Forwarding keeps the kind of argument: a moved string reaches ReadListReply as one it may
    // take over, a const reference as one it must leave alone.
    const auto read = [&](auto&& reply) {
        auto result = std::make_unique<plenko::TDataResult>();
        result->Type = btTask;
        result->SubType = plenko::today;
        result->IsFirstPage = true;
        // Cleared before each of the two readings, so the second does not start from the pager
        // stored by the first.
        PageRecords[btTask][plenko::today] = PageRecord();
        plenko::ReadListReply(std::forward<decltype(reply)>(reply), *result, PageRecord());
        return result;
    };
    std::string handed;
    handed.reserve(body.size() + 64);  // room past the end, as a fetched body has
    // Assigning to a string keeps the capacity it has reserved, and moving a long one passes that
    // buffer on. Building the string straight from body would not promise the spare room.
    handed = body;
    auto result = read(std::move(handed));
    const auto kept = read(body);
    const std::string name = body.substr(0, 60);
    EXPECT_EQ(kept->Success, result->Success) << name;
    EXPECT_EQ(kept->Message, result->Message) << name;
    EXPECT_EQ(Fields(kept->Pager), Fields(result->Pager)) << name;
    EXPECT_EQ(kept->Data != nullptr, result->Data != nullptr) << name;
    // A difference in presence has been reported above; the rows are compared only when both
    // readings have data.
    if (kept->Data && result->Data) {
        EXPECT_EQ(kept->Data->HasList, result->Data->HasList) << name;
        const auto& rows = kept->Data->Rows;
        const auto& others = result->Data->Rows;
        EXPECT_EQ(rows.size(), others.size()) << name;
        // Row counts that differ are already reported, and the shorter count keeps the loop from
        // reading past either end.
        for (size_t i = 0; i < std::min(rows.size(), others.size()); ++i) {
            EXPECT_EQ(std::tie(rows[i].Id, rows[i].Title, rows[i].Status, rows[i].IsObject),
                      std::tie(others[i].Id, others[i].Title, others[i].Status, others[i].IsObject))
                << name << ", row " << i;
        }
    }
    return result;
}

TEST_F(ListsTest, ItemsBecomeTheRowsTheWindowsShow) {
    struct Case {
        const char* name;
        std::string item;  // one item of the task list
        std::string id, title, status;
        bool isObject;
    };
    // The name is the title unless it is missing, of another type, or "-"; then the title member
    // is used, and "-" if that fails too. An empty name is a value and stays empty. With a
    // repeated member the last one decides before its type is looked at, so "name":"a" followed by
    // "name":5 counts as no name. An item that is no object still makes a row, marked by IsObject
    // being false, so the rows stay in step with the items of the reply.
    const std::vector<Case> cases = {
        {"all three", R"({"id":"7","name":"Fix it","status":"doing","pri":3})", "7", "Fix it",
         "doing", true},
        {"title when there is no name", R"({"id":"8","title":"Story"})", "8", "Story", "", true},
        {"a name of - asks the title", R"({"name":"-","title":"T"})", "", "T", "", true},
        {"name before title", R"({"title":"T","name":"N"})", "", "N", "", true},
        {"neither", R"({"id":"9"})", "9", "-", "", true},
        {"members of other types count as missing",
         R"({"id":9,"name":["x"],"title":null,"status":{"s":1}})", "", "-", "", true},
        {"a repeated member: the last one", R"({"id":"1","id":"2","name":"a","name":5})", "2", "-",
         "", true},
        {"empty texts stay empty", R"({"id":"","name":"","status":""})", "", "", "", true},
        {"escapes are read", R"({"name":"\u65b0 \"q\"\n"})", "", "\xE6\x96\xB0 \"q\"\n", "", true},
        {"not an object", R"("7")", "", "-", "", false},
        {"null", "null", "", "-", "", false},
    };
    for (const Case& c : cases) {
        const auto result = ReadTasks(R"({"tasks":[)" + c.item + R"(],"pager":{}})");
        ASSERT_TRUE(result->Success) << c.name;
        ASSERT_TRUE(result->Data->HasList) << c.name;
        // Fatal, because Rows[0] is bound right after it.
        ASSERT_EQ(result->Data->Rows.size(), 1u) << c.name;
        const plenko::TListRow& row = result->Data->Rows[0];
        EXPECT_EQ(row.Id, c.id) << c.name;
        EXPECT_EQ(row.Title, c.title) << c.name;
        EXPECT_EQ(row.Status, c.status) << c.name;
        EXPECT_EQ(row.IsObject, c.isObject) << c.name;
        // Reading a reply does not mark a row as new.
        EXPECT_FALSE(row.New) << c.name;
    }

    // Rows keep the reply's order; no list and an empty list are told apart.
    const auto three = ReadTasks(
        R"({"tasks":[{"id":"3"},{"id":"1"},{"id":"2"}],"tasks":[{"id":"c"},{"id":"a"}],"pager":{}})");
    ASSERT_TRUE(three->Success);
    // When "tasks" appears twice the second list replaces the first; the rows are not joined to
    // make five.
    ASSERT_EQ(three->Data->Rows.size(), 2u) << "the last list of a repeated member";
    EXPECT_EQ(three->Data->Rows[0].Id, "c");
    EXPECT_EQ(three->Data->Rows[1].Id, "a");
    for (const char* body :
         {R"({"pager":{}})", R"({"tasks":{},"pager":{}})", R"({"tasks":"[]","pager":{}})",
          R"({"bugs":[{"id":"1"}],"pager":{}})"}) {
        // A list that is absent, of the wrong type, or under another kind's name is no failure.
        // The load succeeds and only HasList tells it from the empty list checked last.
        const auto result = ReadTasks(body);
        ASSERT_TRUE(result->Success) << body;
        EXPECT_FALSE(result->Data->HasList) << body;
        EXPECT_TRUE(result->Data->Rows.empty()) << body;
    }
    const auto empty = ReadTasks(R"({"tasks":[],"pager":{}})");
    ASSERT_TRUE(empty->Success);
    EXPECT_TRUE(empty->Data->HasList);
}

// Ids name pages to open and items to remember; one that cannot be an item's is kept only to
// be shown, cut, so that a 4 MB id or status never reaches a grid whole.
TEST_F(ListsTest, MalformedIdsAndLongStatusesAreCutForDisplay) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string cjk = "\xE6\x96\xB0";
    struct Case {
        const char* name;
        std::string id, status;
        std::string shownId, keptStatus;
        bool wellFormed;
    };
    // A well-formed id has letters, digits, "-" and "_" and at most 64 bytes. A malformed one is
    // shown whole while it is short, as with "../7", and otherwise as its first 64 characters and
    // an ellipsis: 70 CJK characters keep 64 of them, which is 192 bytes. A status is cut to 256
    // characters without an ellipsis and has no say in whether the id is well formed.
    const std::vector<Case> cases = {
        {"letters, digits, - and _", "a-Z_09", "doing", "a-Z_09", "doing", true},
        {"64 bytes", std::string(64, '7'), "", std::string(64, '7'), "", true},
        {"65 bytes", std::string(65, '7'), "", std::string(64, '7') + ellipsis, "", false},
        {"a space", "12 13", "", "12 13", "", false},
        {"a path", "../7", "", "../7", "", false},
        {"a query", "7&f=delete", "", "7&f=delete", "", false},
        {"characters cut whole", Repeat(cjk, 70), "", Repeat(cjk, 64) + ellipsis, "", false},
        {"four megabytes of each", std::string(4u << 20, '9'), std::string(4u << 20, 's'),
         std::string(64, '9') + ellipsis, std::string(256, 's'), false},
    };
    for (const Case& c : cases) {
        const plenko::Json item = {{"id", c.id}, {"name", "t"}, {"status", c.status}};
        const auto result =
            ReadTasks(plenko::Json{{"tasks", {item}}, {"pager", plenko::Json::object()}}.dump());
        ASSERT_TRUE(result->Success) << c.name;
        const plenko::TListRow& row = result->Data->Rows.at(0);
        EXPECT_EQ(row.Id, c.shownId) << c.name;
        EXPECT_EQ(row.Status, c.keptStatus) << c.name;
        // Judged on the id after cutting. The ellipsis matters here: 64 nines alone would pass as
        // a well-formed id and could name an item other than the one in the reply.
        EXPECT_EQ(plenko::IsWellFormedItemId(row.Id), c.wellFormed) << c.name;
    }
}

// Numbers beyond 64 bits or beyond a double are read as nlohmann reads them, as the nearest
// double (the largest, with its sign, past it); only numbers that break the grammar fail.
TEST_F(ListsTest, NumbersTooLargeForTheParserAreReadAsDoubles) {
    const std::string big = "123456789012345678901234567890";
    struct Case {
        const char* name;
        std::string body;
        bool success;
        int32_t pageTotal;  // when read
    };
    // A number too large must not spoil a reply in which nobody reads it, and this has to hold
    // inside the data text too. Where it is read, it becomes a double first and is then clamped to
    // 32 bits, so 30 digits give 2147483647 and -1e400 gives -2147483648. The failing rows show
    // that a reply holding 1e400 is still refused when something else in it, such as "1." or a
    // comma too many, breaks the grammar.
    const std::vector<Case> cases = {
        {"30 digits where nothing reads it",
         R"({"tasks":[{"id":"1","estimate":)" + big + R"(}],"pager":{"pageTotal":2}})", true, 2},
        {"1e400 where nothing reads it", R"({"x":1e400,"pager":{"pageTotal":2,"y":-1E+400}})", true,
         2},
        {"the same inside the data text",
         R"({"data":"{\"pager\":{\"pageTotal\":2},\"t\":[)" + big + R"(,1e400]}"})", true, 2},
        {"read where it is asked for", R"({"pager":{"pageTotal":)" + big + "}}", true, 2147483647},
        {"1e400 read where it is asked for", R"({"pager":{"pageTotal":-1e400}})", true,
         -2147483647 - 1},
        {"64-bit integers are no trouble", R"({"pager":{"pageTotal":18446744073709551615}})", true,
         2147483647},
        {"beyond them a double", R"({"pager":{"pageTotal":-9223372036854775809}})", true,
         -2147483647 - 1},
        {"tiny numbers are zero", R"({"pager":{"pageTotal":1e-400}})", true, 0},
        {"a number that breaks the grammar still fails", R"({"x":01,"pager":{}})", false, 0},
        {"beside a number too large", R"({"x":1e400,"y":1.,"pager":{}})", false, 0},
        {"an exponent without digits", R"({"x":1e,"pager":{}})", false, 0},
        {"a lone minus", R"({"x":-,"pager":{}})", false, 0},
        {"a comma too many", R"({"a":1,"b":[1,2,],"pager":{}})", false, 0},
        {"a comma too many, and 1e400", R"({"a":1e400,"b":[1,2,}],"pager":{}})", false, 0},
    };
    for (const Case& c : cases) {
        const auto result = ReadTasks(c.body);
        EXPECT_EQ(result->Success, c.success) << c.name << ": " << c.body;
        // A failed reading has no page total to compare, so the zero in those rows is only a
        // filler.
        if (result->Success) {
            EXPECT_EQ(result->Pager.PageTotal, c.pageTotal) << c.name;
        }
    }
}

TEST_F(ListsTest, RepliesAreReadAsNlohmannAcceptedThem) {
    // A byte order mark before the reply, as some servers send.
    const auto marked = ReadTasks("\xEF\xBB\xBF{\"tasks\":[{\"id\":\"5\"}],\"pager\":{}}");
    ASSERT_TRUE(marked->Success);
    // The mark has to be skipped before parsing, as it is not part of the JSON grammar.
    EXPECT_EQ(marked->Data->Rows.at(0).Id, "5");

    // A NUL byte ends the reply, whatever follows it.
    const auto padded = ReadTasks(R"({"tasks":[],"pager":{}})" + std::string(3, '\0') + "{[x");
    // The zero bytes come from a std::string because a literal converted from a char pointer would
    // end at the first of them.
    ASSERT_TRUE(padded->Success);
    EXPECT_TRUE(padded->Data->HasList);

    // A repeated member counts by its last value.
    const auto twice =
        ReadTasks(R"({"pager":{"pageTotal":1},"pager":{"pageTotal":2,"pageTotal":3}})");
    ASSERT_TRUE(twice->Success);
    // The last value counts at both levels: the second pager replaces the first, and in it the
    // second pageTotal, 3, replaces 2.
    EXPECT_EQ(twice->Pager.PageTotal, 3);

    // What is no JSON is a data failure: the server answered, with something else.
    const std::vector<std::string> failures = {
        "<html>Sign in</html>",
        "\xEF\xBB{}",
        "{\"pager\":{}} {}",
        "{\"pager\":{\"x\":\"" + std::string(1, '\0') + "\"}}",
        std::string(1, '\0') + R"({"pager":{}})",
        "[1,2]",
        std::string(600, '[') + std::string(600, ']'),
    };
    // A byte order mark with its last byte missing is not skipped, and a second value after the
    // first is an error. A zero byte ends the reply only outside strings; inside one it is an
    // illegal character, and as the very first byte it leaves nothing to parse. The last body is
    // valid JSON, but it is 600 levels deep and an array.
    for (const std::string& body : failures) {
        const auto result = ReadTasks(body);
        EXPECT_FALSE(result->Success) << body.substr(0, 40);
        EXPECT_FALSE(result->CannotConnect) << body.substr(0, 40);
    }
}

// text as the inside of a JSON string, its bytes as they are.
std::string Quoted(const std::string& text) {
    std::string quoted;
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted;
}

// One title a colleague typed in another encoding, or cut in the middle of a pair, costs that
// title's characters, not the list.
TEST_F(ListsTest, WhatCannotBeDecodedReadsAsReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string item;  // the first of two items
        std::string title;
    };
    // Each broken sequence costs one replacement character, and the quote after a character cut
    // short still ends the string. The fifth case needs the text mended and a number widened in
    // the same reply. In the last, 300 single bytes grow to 900, and the title is then cut to 256
    // characters as usual.
    const std::vector<Case> cases = {
        {"a Latin-1 byte", "{\"id\":\"1\",\"name\":\"caf\xE9 menu\"}", "caf" + fffd + " menu"},
        {"a character cut short", "{\"id\":\"1\",\"name\":\"\xE6\x96\"}", fffd},
        {"a lone high surrogate", R"({"id":"1","name":"a\ud800b"})", "a" + fffd + "b"},
        {"a lone low surrogate", R"({"id":"1","title":"\udfff"})", fffd},
        {"both, beside a number too large", "{\"id\":\"1\",\"est\":1e400,\"name\":\"\xFF\\ud800\"}",
         fffd + fffd},
        // Three times as long once mended: the data text outgrows the reply it came in.
        {"a title all Latin-1", "{\"id\":\"1\",\"name\":\"" + std::string(300, '\xE9') + "\"}",
         Repeat(fffd, 256)},
    };
    for (const Case& c : cases) {
        // A second, sound item follows the damaged one; its title and the pager after the list
        // show that the damage did not spread.
        const std::string list = "[" + c.item + R"(,{"id":"2","name":"ok"}])";
        for (const std::string& body :
             {R"({"tasks":)" + list + R"(,"pager":{"recTotal":2}})",
              // The same inside the data text, the way most servers send it.
              R"({"data":")" + Quoted(R"({"tasks":)" + list + R"(,"pager":{"recTotal":2}})") +
                  R"("})"}) {
            const auto result = ReadTasks(body);
            ASSERT_TRUE(result->Success) << c.name;
            ASSERT_EQ(result->Data->Rows.size(), 2u) << c.name;
            EXPECT_EQ(result->Data->Rows[0].Title, c.title) << c.name;
            EXPECT_EQ(result->Data->Rows[1].Title, "ok") << c.name;
            EXPECT_EQ(result->Pager.RecTotal, 2) << c.name;
        }
    }
}

TEST_F(ListsTest, ReplyThatTricklesFailsLikeALostConnection) {
    // The destructor sets the limit to 0ms even when a fatal check leaves the test early, so the
    // two seconds do not carry over to later tests. Being declared first it is destroyed last,
    // after the pending load has ended.
    struct LimitGuard {
        LimitGuard() { plenko::SetHttpTransferLimitForTesting(2s); }
        ~LimitGuard() { plenko::SetHttpTransferLimitForTesting(0ms); }
    } limit;
    // Declared before the server, so that the server stops first if the load never ends.
    std::future<std::unique_ptr<plenko::TDataResult>> pending;
    // A good reply, padded so that at four bytes a second it would take minutes.
    testsupport::LoopbackServer server([](const httplib::Request&) {
        return R"({"tasks":[],"pager":{"pageTotal":1}})" + std::string(2000, ' ');
    });
    // One byte every 250 ms would stretch the 2036 bytes of the body over some 509 seconds. Data
    // keeps arriving all the while, so a timeout on silence alone would not end the load.
    server.Trickle(250ms);
    UseServer(server.BaseUrl());

    // Run on a thread of its own so that the test can stop waiting. The policy has to be
    // launch::async: a deferred task would not start until get(), and wait_for would not report it
    // as ready.
    pending = std::async(std::launch::async,
                         [] { return plenko::LoadDataList(btTask, plenko::today, ""); });
    // Ten seconds leave ample room above the limit of two. Reaching them means that the limit did
    // not work.
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready) << "the load never ends";
    const auto result = pending.get();
    EXPECT_FALSE(result->Success);
    const auto lines = apitest::Lines(result->Message);
    ASSERT_EQ(lines.size(), 3u) << result->Message;
    EXPECT_EQ(lines[0], StringsUnit::Text(TextId::rserrorcannotconnect));
    // The bytes that did arrive are not shown, so the message reads as it does when nothing came
    // back.
    EXPECT_EQ(lines[2], "Server returned: ");
    EXPECT_EQ(PageRecords[btTask][plenko::today].Status, "");

    // The next try, once the server answers normally, reads the list.
    server.Trickle(0ms);
    // The two-second limit is still in force; a reply sent without delay fits well within it.
    const auto again = plenko::LoadDataList(btTask, plenko::today, "");
    EXPECT_TRUE(again->Success) << again->Message;
}

// The same rule as in the direct readings, here over a full sign-in and request: a reply with a
// pager but no list is a success, and its pager is read.
TEST_F(ListsTest, ReplyWithoutTheListMemberSucceeds) {
    testsupport::Standin standin;
    ASSERT_NO_FATAL_FAILURE(testsupport::SignInAsDemo(standin));

    // Set after signing in, so the changed behaviour concerns the list request that follows.
    standin.Set("fault", "list-no-items");
    const auto result = plenko::LoadDataList(btBug, plenko::assignedTo, "");
    ASSERT_TRUE(result->Success) << result->Message;
    EXPECT_FALSE(result->Data->HasList);
    EXPECT_EQ(result->Pager.Status, "ok");
}

}  // namespace
