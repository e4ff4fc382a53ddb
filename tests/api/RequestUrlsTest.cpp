/*
 * Checks the request URLs that GetAPI builds from a parameter list, the global User and the
 * discovery reply in ServerConfig. The reply's "requestType" picks between a query form
 * (index.php?m=..&f=..) and a path form (module-method.json), and its session members and "rand"
 * go into the result, so each test sets those globals before asking for a URL. Sign-in URLs also
 * carry a digest of the stored password digest and "rand". The last fixture goes through
 * LoadDataList against a loopback server, where the stored pager decides which page is requested
 * and the reply's pager is written back.
 */
#include <gtest/gtest.h>

#include "api/ApiState.h"
#include "api/ApiTestFixture.h"
#include "api/RequestUrls.h"
#include "support/CleanState.h"
#include "support/LoopbackServer.h"

namespace {

using plenko::ApiError;
using plenko::btTask;
using plenko::GetAPI;
using plenko::InitPlenkoAPI;
using plenko::Json;
using plenko::LoadDataList;
using plenko::Md5Hex;
using plenko::PageRecord;
using plenko::PageRecords;
using plenko::ParamList;
using plenko::ServerConfig;
using plenko::SignInDigest;
using plenko::today;
using plenko::User;

// A signed-in user and a discovery reply in one of the two styles.
class RequestUrlsTest : public ::testing::Test {
protected:
    // InitPlenkoAPI runs first and the user is filled in after it. "pw" is no real digest, just a
    // short text that keeps the expected sign-in hash easy to write: with "rand" 42 it is
    // Md5Hex("pw42").
    void SetUp() override {
        InitPlenkoAPI();
        User.Url = "http://pm.example";
        User.Account = "zoe";
        User.PassMd5 = "pw";
    }

    testsupport::CleanState clean;

    // Replaces the whole reply, so members that a test erased or changed for one case are back for
    // the next.
    static void Serve(const std::string& requestType) {
        ServerConfig = Json{{"requestType", requestType},
                            {"sessionName", "zsid"},
                            {"sessionID", "S1"},
                            {"rand", 42}};
    }
};

TEST(Md5Test, KnownDigests) {
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(Md5Test, SignInDigestHashesPassDigestFollowedByDecimalRand) {
    // The well-known MD5 test input, split into a "digest" part and a trailing number.
    const std::string input =
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    // The first 76 characters end in ...456, and appending 7890 restores the full 80-character
    // input, so the result must equal that input's published digest.
    EXPECT_EQ(SignInDigest(input.substr(0, 76), 7890), "57edf4a22be3c955ac49da2e2107b67a");
    // The minus sign belongs to the hashed text: "ab" and -1 give "ab-1".
    EXPECT_EQ(SignInDigest("ab", -1), Md5Hex("ab-1"));
}

// Runs each parameter list through both styles and compares whole URLs, so the order of the parts
// and every separator count. In the query form a sign-in puts the session before t=json, while the
// other requests put it last.
TEST_F(RequestUrlsTest, ResultingShapesInBothStyles) {
    // The stored "pw" followed by the served "rand" of 42.
    const std::string d = Md5Hex("pw42");
    struct Case {
        const char* what;
        ParamList params;
        std::string query;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"sign-in",
         {{"module", "user"}, {"method", "login"}},
         "http://pm.example/index.php?m=user&f=login&account=zoe&password=" + d + "&zsid=S1&t=json",
         "http://pm.example/user-login.json?account=zoe&password=" + d + "&zsid=S1"},
        {"sign-out",
         {{"module", "user"}, {"method", "logout"}},
         "http://pm.example/index.php?m=user&f=logout&t=json&zsid=S1",
         "http://pm.example/user-logout.json?zsid=S1"},
        {"list without page",
         {{"module", "my"}, {"method", "task"}, {"type", "assignedTo"}, {"pageID", ""}},
         "http://pm.example/index.php?m=my&f=task&type=assignedTo&t=json&zsid=S1",
         "http://pm.example/my-task-assignedTo.json?zsid=S1"},
        {"todo list page",
         {{"module", "my"},
          {"method", "todo"},
          {"type", "today"},
          {"pageID", "3"},
          {"recTotal", "45"},
          {"recPerPage", "20"}},
         "http://pm.example/index.php?m=my&f=todo&type=today&account=&status=all"
         "&orderBy=id_desc,status,begin&recTotal=45&recPerPage=20&pageID=3&t=json&zsid=S1",
         "http://pm.example/my-todo-today--all-id_desc,status,begin-45-20-3.json?zsid=S1"},
        {"bug list page",
         {{"module", "my"},
          {"method", "bug"},
          {"type", "openedBy"},
          {"recTotal", "45"},
          {"recPerPage", "20"},
          {"pageID", "2"}},
         "http://pm.example/index.php?m=my&f=bug&type=openedBy&&orderBy=id_desc"
         "&recTotal=45&recPerPage=20&pageID=2&t=json&zsid=S1",
         "http://pm.example/my-bug-openedBy-id_desc-45-20-2.json?zsid=S1"},
        {"item page",
         {{"module", "story"}, {"method", "view"}, {"id", "17"}, {"viewType", "html"}},
         "http://pm.example/index.php?m=story&f=view&storyID=17&t=html&zsid=S1",
         "http://pm.example/story-view-17.html?zsid=S1"},
        {"todo page",
         {{"module", "my"}, {"method", "todo"}, {"type", "today"}, {"viewType", "html"}},
         "http://pm.example/index.php?m=my&f=todo&type=today&t=html&zsid=S1",
         "http://pm.example/my-todo-today.html?zsid=S1"},
        // Outside the generic model call the query form drops extra parameters; the path form
        // carries them as name=value words, "id" among them.
        {"extra parameters",
         {{"module", "my"}, {"method", "bug"}, {"type", "today"}, {"id", "5"}, {"x", "y"}},
         "http://pm.example/index.php?m=my&f=bug&type=today&t=json&zsid=S1",
         "http://pm.example/my-bug-today-id=5-x=y.json?zsid=S1"},
        {"generic model call",
         {{"module", "api"},
          {"method", "getModel"},
          {"moduleName", "bug"},
          {"methodName", "getList"},
          {"id", "3"},
          {"limit", "5"}},
         "http://pm.example/index.php?m=api&f=getModel&moduleName=bug&methodName=getList"
         "&params=limit=5&&t=json&zsid=S1",
         "http://pm.example/api-getModel-bug-getList-id=3-limit=5.json?zsid=S1"},
        // Module words compare exactly: "API" is not the generic model call.
        {"module words are case-sensitive",
         {{"module", "API"}, {"method", "getmodel"}, {"moduleName", "bug"}, {"limit", "5"}},
         "http://pm.example/index.php?m=API&f=getmodel&t=json&zsid=S1",
         "http://pm.example/API-getmodel-limit=5.json?zsid=S1"},
        {"values inserted unchanged",
         {{"module", "my"}, {"method", "bug"}, {"type", "a&b=c-"}},
         "http://pm.example/index.php?m=my&f=bug&type=a&b=c-&t=json&zsid=S1",
         "http://pm.example/my-bug-a&b=c-.json?zsid=S1"},
    };
    for (const auto& c : cases) {
        Serve("get");
        EXPECT_EQ(GetAPI(c.params), c.query) << c.what;
        // Any text other than "get" would select the path form here; RequestTypeChoosesTheStyle
        // covers the choice itself.
        Serve("PATH_INFO");
        EXPECT_EQ(GetAPI(c.params), c.path) << c.what;
    }
}

// Only the string "get", in any letter case, selects the query form. A trailing space, another
// word, an empty text, a number, an array or a missing member all lead to the path form.
TEST_F(RequestUrlsTest, RequestTypeChoosesTheStyle) {
    const ParamList signOut = {{"module", "user"}, {"method", "logout"}};
    const std::string query = "http://pm.example/index.php?m=user&f=logout&t=json&zsid=S1";
    const std::string path = "http://pm.example/user-logout.json?zsid=S1";
    struct Case {
        Json requestType;  // null: member missing
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"get", query}, {"GET", query},  {"gEt", query},
        {"Get ", path}, {"post", path},  {"", path},
        {Json(), path}, {Json(1), path}, {Json::array({"get"}), path},
    };
    for (const auto& c : cases) {
        // Brings back the session members and a "requestType" that the lines below then erase or
        // overwrite.
        Serve("");
        // A null entry stands for an absent member, so it is erased instead of being stored as
        // JSON null.
        if (c.requestType.is_null())
            ServerConfig->erase("requestType");
        else
            (*ServerConfig)["requestType"] = c.requestType;
        EXPECT_EQ(GetAPI(signOut), c.expected) << c.requestType.dump();
    }
}

// A sign-out or sign-in URL is still built when the session members are missing or are not
// strings; the name and value are left blank and the separators stay.
TEST_F(RequestUrlsTest, MissingSessionGivesEmptyNameAndValue) {
    const ParamList signOut = {{"module", "user"}, {"method", "logout"}};
    const ParamList signIn = {{"module", "user"}, {"method", "login"}};
    const std::string d = Md5Hex("pw42");

    ServerConfig = Json{{"requestType", "get"}, {"rand", 42}};
    EXPECT_EQ(GetAPI(signOut), "http://pm.example/index.php?m=user&f=logout&t=json&=");
    EXPECT_EQ(GetAPI(signIn),
              "http://pm.example/index.php?m=user&f=login&account=zoe&password=" + d + "&=&t=json");

    // With no "requestType" this reply takes the path form, and a number or a boolean in a session
    // member counts the same as none. The path sign-in then writes "sid" as the name, unlike the
    // sign-out, which writes a bare "=".
    ServerConfig = Json{{"rand", 42}, {"sessionName", 7}, {"sessionID", false}};
    EXPECT_EQ(GetAPI(signOut), "http://pm.example/user-logout.json?=");
    EXPECT_EQ(GetAPI(signIn),
              "http://pm.example/user-login.json?account=zoe&password=" + d + "&sid=");

    // Without any discovery reply every member is missing: the path form.
    ServerConfig.reset();
    // A sign-in could not be built in this state, because it needs "rand"; a sign-out does not.
    EXPECT_EQ(GetAPI(signOut), "http://pm.example/user-logout.json?=");
}

// The account is encoded byte by byte: a space becomes %20, and the two UTF-8 bytes C3 A9 become
// %C3%A9, while "-" stays as it is. This is particular to the sign-in account; the list type in
// ResultingShapesInBothStyles goes into the URL unchanged.
TEST_F(RequestUrlsTest, SignInAccountIsPercentEncoded) {
    User.Account = "a&b c#+%\xC3\xA9=-";
    const std::string d = Md5Hex("pw42");
    Serve("get");
    EXPECT_EQ(GetAPI({{"module", "user"}, {"method", "login"}}),
              "http://pm.example/index.php?m=user&f=login&account=a%26b%20c%23%2B%25%C3%A9%3D-"
              "&password=" +
                  d + "&zsid=S1&t=json");
    Serve("");
    EXPECT_EQ(GetAPI({{"module", "user"}, {"method", "login"}}),
              "http://pm.example/user-login.json?account=a%26b%20c%23%2B%25%C3%A9%3D-&password=" +
                  d + "&zsid=S1");
}

// The digest needs "rand" as a signed 64-bit integer. Fractions round to the nearest, halves away
// from zero, so -2.5 hashes as -3. A string must be an optional minus and digits with nothing
// around them, and it is hashed as the number it spells: "007" gives 7. A value outside the range,
// such as 9223372036854775808, one above the largest, makes GetAPI throw, as does any other type.
TEST_F(RequestUrlsTest, RandForms) {
    struct Case {
        const char* rand;  // JSON text of the member; nullptr: missing
        const char* text;  // decimal text used in the digest; nullptr: the URL cannot be built
    };
    const std::vector<Case> cases = {
        {"42", "42"},
        {"-5", "-5"},
        {"41.6", "42"},
        {"42.4", "42"},
        {"-2.5", "-3"},
        {"9223372036854775807", "9223372036854775807"},
        {"\"42\"", "42"},
        {"\"-12\"", "-12"},
        {"\"007\"", "7"},
        {"\"-9223372036854775808\"", "-9223372036854775808"},
        {"\" 12\"", nullptr},
        {"\"12 \"", nullptr},
        {"\"+12\"", nullptr},
        {"\"12a\"", nullptr},
        {"\"1.5\"", nullptr},
        {"\"\"", nullptr},
        {"\"-\"", nullptr},
        {"\"9223372036854775808\"", nullptr},
        {"9223372036854775808", nullptr},
        {"1e19", nullptr},
        {"-1e19", nullptr},
        {"true", nullptr},
        {"null", nullptr},
        {"{}", nullptr},
        {"[42]", nullptr},
        {nullptr, nullptr},
    };
    const ParamList signIn = {{"module", "user"}, {"method", "login"}};
    for (const char* style : {"get", ""}) {
        for (const auto& c : cases) {
            Serve(style);
            if (c.rand == nullptr)
                ServerConfig->erase("rand");
            else
                (*ServerConfig)["rand"] = Json::parse(c.rand);
            // A null rand has to be replaced by a word here, since a std::string cannot be built
            // from a null pointer.
            const std::string label = std::string(style) + " " + (c.rand ? c.rand : "missing");
            if (c.text == nullptr) {
                EXPECT_THROW(GetAPI(signIn), ApiError) << label;
                // Only the sign-in needs it.
                EXPECT_NO_THROW(GetAPI({{"module", "user"}, {"method", "logout"}})) << label;
            } else {
                const std::string url = GetAPI(signIn);
                // The closing "&" makes the match cover the complete digest; in both styles the
                // session follows the password.
                EXPECT_NE(url.find("&password=" + Md5Hex(std::string("pw") + c.text) + "&"),
                          std::string::npos)
                    << label << ": " << url;
            }
        }
    }
}

// Page requests against a list whose pager is already known, through the list loader.
class PageRequestTest : public apitest::ApiTest {
protected:
    // The members are built before this body runs, so the server already has an address to give.
    // "GET" selects the query form, which LastPageAsked relies on, and "rand" can be left out
    // because no sign-in URL is built from this reply.
    PageRequestTest() {
        User.Url = server.BaseUrl();
        ServerConfig = Json{{"requestType", "GET"}, {"sessionName", "plksid"}, {"sessionID", "S1"}};
    }
    // The paging part of the last request: "pageID=N", or "" for a first page.
    std::string LastPageAsked() const {
        // Needs at least one request to have reached the server, as back() on an empty list is
        // undefined.
        const std::string target = server.Seen().back().target;
        const size_t at = target.find("&pageID=");
        if (at == std::string::npos) return "";
        // Starts after the "&" and stops before the next one, so "..&pageID=0&t=json" gives
        // "pageID=0". If pageID were the last parameter, the oversized length would simply run to
        // the end of the text.
        return target.substr(at + 1, target.find('&', at + 1) - at - 1);
    }

    // Declared before the server, whose handler reads it through this: it exists before the server
    // starts and is destroyed after the server is gone. Tests change it between requests to choose
    // the next answer.
    std::string reply = R"({"tasks":[],"pager":{"pageID":1}})";
    testsupport::LoopbackServer server{[this](const httplib::Request&) { return reply; }};
};

TEST_F(PageRequestTest, PreviousOnTheFirstPageAsksPageZero) {
    // The pager offers "prev" only above page 1; the loader itself does not raise it to 1.
    PageRecords[btTask][today] = PageRecord{"ok", 1, 3, 20, 45, ""};
    // The short form and another letter case mean the same request. Each gives 1 - 1 = 0, which
    // also shows that the stored page is still 1 after the pass before.
    for (const char* request : {"prev", "p", "PREV"}) {
        const auto result = LoadDataList(btTask, today, request);
        EXPECT_EQ(LastPageAsked(), "pageID=0") << request;
        // The reply names page 1, yet the result does not count as a first page, because a
        // previous page was asked for.
        EXPECT_FALSE(result->IsFirstPage) << request;
    }
}

TEST_F(PageRequestTest, FirstPageReloadRefreshesTheWholePager) {
    // Differs from the replies and from the defaults in every field but the status, so any value
    // carried over from here would show up below.
    const PageRecord stored{"ok", 3, 5, 50, 240, "old"};
    struct Case {
        std::string request;
        std::string pager;  // of the reply
        PageRecord expected;
    };
    const std::vector<Case> cases = {
        {"",
         R"({"pageID":1,"recPerPage":10,"pageTotal":7,"recTotal":70,"pageCookie":"new"})",
         {"ok", 1, 7, 10, 70, "new"}},
        {"first",
         R"({"pageID":1,"recPerPage":10,"pageTotal":7,"recTotal":70,"pageCookie":"new"})",
         {"ok", 1, 7, 10, 70, "new"}},
        // Members the reply leaves out take their defaults, not the stored values.
        {"", "{}", {"ok", 1, 0, 20, 0, ""}},
    };
    for (const Case& c : cases) {
        PageRecords[btTask][today] = stored;
        // Must be set before the load, as the handler returns whatever the text holds when the
        // request arrives.
        reply = R"({"tasks":[],"pager":)" + c.pager + "}";
        const auto result = LoadDataList(btTask, today, c.request);
        ASSERT_TRUE(result->Success) << result->Message;
        EXPECT_TRUE(result->IsFirstPage);
        // A first page is requested without a page number, even though page 3 is stored.
        EXPECT_EQ(LastPageAsked(), "") << c.request;
        // The pager handed to the caller and the one kept for the next request must both be
        // refreshed, or later paging would start from old numbers.
        for (const PageRecord* p : {&result->Pager, &PageRecords[btTask][today]}) {
            EXPECT_EQ(p->Status, c.expected.Status) << c.request << " " << c.pager;
            EXPECT_EQ(p->PageID, c.expected.PageID) << c.request << " " << c.pager;
            EXPECT_EQ(p->PageTotal, c.expected.PageTotal) << c.request << " " << c.pager;
            EXPECT_EQ(p->RecPerPage, c.expected.RecPerPage) << c.request << " " << c.pager;
            EXPECT_EQ(p->RecTotal, c.expected.RecTotal) << c.request << " " << c.pager;
            EXPECT_EQ(p->PageCookie, c.expected.PageCookie) << c.request << " " << c.pager;
        }
    }
}

}  // namespace
