// The stand-in server itself, seen through the test wrapper and a plain HTTP client: what other
// tests rely on when they aim the program's client at it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include <httplib.h>

#include "support/Certificates.h"
#include "support/Standin.h"
#include "support/TempDir.h"

using nlohmann::json;
using testsupport::Standin;

namespace {

// md5(md5("demo123") + "4242"), worked out independently of the server.
constexpr char kDigest4242[] = "6482e5291fd93fe08d300c7f130dc7c1";

// Holds copies of the parts the tests look at, so it stays valid once the client and its result
// are gone. `location` is empty for a reply without that header.
struct Reply {
    int status = 0;
    std::string body;
    std::string location;
};

// Opens a new client for each call, so nothing carries over from one request to the next and the
// session has to be named in the target. Redirects are not followed, which lets a test see the 302
// itself. Only a missing reply throws; a 404 or 500 comes back as an ordinary `Reply`.
Reply Get(const Standin& standin, const std::string& target) {
    httplib::Client client(standin.BaseUrl());
    // Leaves ample room for replies that are delayed on purpose, such as the one-second delay of
    // the all-slow test.
    client.set_read_timeout(30);
    client.set_url_encode(false);  // send targets as they stand, as the program's client does
    auto result = client.Get(target.c_str());
    if (!result) throw std::runtime_error("no reply to " + target);
    return {result->status, result->body, result->get_header_value("Location")};
}

// Looks at the body alone and ignores the HTTP status. Parsing runs without exceptions, so that a
// body that is not JSON can be reported together with its target and full text.
json GetJson(const Standin& standin, const std::string& target) {
    Reply reply = Get(standin, target);
    json parsed = json::parse(reply.body, nullptr, false);
    if (parsed.is_discarded())
        throw std::runtime_error("not JSON from " + target + ": " + reply.body);
    return parsed;
}

// The data object of a list reply, decoded from its string member.
json ListData(const json& reply) {
    // A list reply is JSON within JSON: `data` is a string that has to be parsed again. A refused
    // request has no `data` and makes `at` throw, and so does `get` when `data` is an object
    // instead of a string.
    return json::parse(reply.at("data").get<std::string>());
}

// Builds the query form of the sign-in. The default session is the one the fixture gives its
// server; another value tests a session the server did not hand out. The digest goes in as it is,
// since hex digits need no escaping.
std::string QueryLogin(const std::string& digest, const std::string& session = "s1") {
    return std::string("/index.php?m=user&f=login&account=demo&password=") + digest +
           "&sid=" + session + "&t=json";
}

// Each test gets its own fixture object and so its own server: sign-ins, faults, added items and
// logs do not leak between tests. Session id and rand are fixed because `kDigest4242` is right
// only for rand 4242.
class StandinSession : public ::testing::Test {
protected:
    Standin standin{{"--session-id", "s1", "--rand", "4242"}};

    // Has to run before a test reads lists. A failed ASSERT leaves only this helper, not the test
    // that called it, so the failure is recorded and the test goes on.
    void SignIn() {
        ASSERT_EQ(GetJson(standin, QueryLogin(kDigest4242)).value("status", ""), "success");
    }
};

// `rand` is kept as JSON so that its type is compared too: the number 4242 and the string "4242"
// are different values.
struct DiscoveryCase {
    std::string name;
    std::vector<std::string> args;
    std::string requestType;
    json rand;
};

class StandinDiscovery : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(StandinDiscovery, PublishesStyleSessionAndRand) {
    const DiscoveryCase& c = GetParam();
    std::vector<std::string> args = {"--session-name", "plkvisit", "--session-id", "abc123"};
    // The arguments of the case follow the common ones, so a single server start covers both.
    args.insert(args.end(), c.args.begin(), c.args.end());
    Standin standin(args);
    json config = GetJson(standin, "/index.php?mode=getconfig");
    EXPECT_EQ(config.value("requestType", "?"), c.requestType);
    EXPECT_EQ(config.value("sessionName", "?"), "plkvisit");
    EXPECT_EQ(config.value("sessionID", "?"), "abc123");
    // A missing `rand` yields null here, which equals none of the expected values.
    EXPECT_EQ(config.value("rand", json()), c.rand);
}

// "get" and "path" are published as GET and PATH_INFO, while a style the server does not know,
// "Odd", comes back unchanged. The value after `--rand` is JSON text, hence the inner quotes in
// the string case. The name becomes part of the test's name, so it must be unique and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Styles, StandinDiscovery,
    ::testing::Values(DiscoveryCase{"Get", {"--style", "get", "--rand", "4242"}, "GET", 4242},
                      DiscoveryCase{
                          "Path", {"--style", "path", "--rand", "\"4242\""}, "PATH_INFO", "4242"},
                      DiscoveryCase{"Other", {"--style", "Odd", "--rand", "1.5"}, "Odd", 1.5}),
    [](const auto& info) { return info.param.name; });

TEST(StandinDefaults, RandomSessionAndIntegerRand) {
    Standin standin;
    json config = GetJson(standin, "/index.php?mode=getconfig");
    EXPECT_EQ(config.value("sessionName", ""), "sid");
    const std::string id = config.value("sessionID", "");
    // The length has to be checked as well, because an empty id would pass the character check
    // below.
    EXPECT_EQ(id.size(), 26u);
    EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
    EXPECT_TRUE(config["rand"].is_number_integer());
}

// The cases share one server and their order matters. The first failure shows that the list starts
// closed, and the two failures after a success show that a refused attempt closes a list that was
// open.
TEST_F(StandinSession, SignInChecksTheDigestInBothForms) {
    struct Case {
        std::string target;
        std::string status;
    } cases[] = {
        {QueryLogin("0123456789abcdef0123456789abcdef"), "failed"},
        {QueryLogin(kDigest4242), "success"},
        {std::string("/user-login.json?account=demo&password=") + kDigest4242 + "&sid=s1",
         "success"},
        {std::string("/user-login.json?account=other&password=") + kDigest4242 + "&sid=s1",
         "failed"},
        {QueryLogin(kDigest4242, "s2"), "failed"},  // another session
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        json reply = GetJson(standin, c.target);
        EXPECT_EQ(reply.value("status", ""), c.status);
        // The list is open only after a successful sign-in.
        json list = GetJson(standin, "/my-todo-today.json?sid=s1");
        // Case three signs in and opens the list; case four, with another account, fails, and the
        // same list request must then come back without `data`.
        EXPECT_EQ(list.contains("data"), c.status == "success");
    }
}

TEST_F(StandinSession, SessionAndSignOutGuardTheLists) {
    EXPECT_EQ(GetJson(standin, "/my-todo-today.json?sid=s1").value("reason", ""), "need login");
    SignIn();
    // A wrong session id is refused without ending the right session: the page request after it
    // still succeeds.
    EXPECT_EQ(GetJson(standin, "/my-todo-today.json?sid=wrong").value("reason", ""), "need login");
    EXPECT_NE(Get(standin, "/task-view-12.html?sid=s1").body.find("#12"), std::string::npos);
    EXPECT_EQ(GetJson(standin, "/index.php?m=user&f=logout&t=json&sid=s1").value("status", ""),
              "success");
    EXPECT_EQ(GetJson(standin, "/my-todo-today.json?sid=s1").value("reason", ""), "need login");
    EXPECT_NE(Get(standin, "/task-view-12.html?sid=s1").body.find("need login"), std::string::npos);
}

TEST_F(StandinSession, RandAsStringTakesTheSameDigest) {
    // The inner quotes turn the value into a JSON string. The digest mixes in the same four
    // characters either way, so `SignIn` works unchanged.
    standin.Set("rand", "\"4242\"");
    SignIn();
    standin.Set("rand", "1.5");  // no integer to mix in: nothing signs in
    EXPECT_EQ(GetJson(standin, QueryLogin(kDigest4242)).value("status", ""), "failed");
}

// Page counts round up: 45 items at 20 a page make 3 pages, the last with 5. A page out of range
// moves to the nearest one, so 9 becomes 3 and 0 becomes 1, while an empty list reports page 0 of
// 0. Targets without pager values get page 1 and 20 a page.
TEST_F(StandinSession, PagesListsInBothForms) {
    SignIn();
    struct Case {
        std::string target;
        const char* member;
        long pageId, pageTotal, recTotal, recPerPage;
        std::size_t count;
    } cases[] = {
        {"/my-task-assignedTo.json?sid=s1", "tasks", 1, 3, 45, 20, 20},
        {"/index.php?m=my&f=task&type=assignedTo&&orderBy=id_desc&recTotal=45&recPerPage=20&"
         "pageID=3&t=json&sid=s1",
         "tasks", 3, 3, 45, 20, 5},
        {"/my-task-assignedTo-id_desc-45-20-9.json?sid=s1", "tasks", 3, 3, 45, 20, 5},
        {"/my-todo-thisweek--all-id_desc,status,begin-12-5-2.json?sid=s1", "todos", 2, 3, 12, 5, 5},
        {"/index.php?m=my&f=todo&type=today&account=&status=all&orderBy=id_desc,status,begin&"
         "recTotal=5&recPerPage=20&pageID=0&t=json&sid=s1",
         "todos", 1, 1, 5, 20, 5},
        {"/index.php?m=my&f=todo&type=lastweek&t=json&sid=s1", "todos", 0, 0, 0, 20, 0},
        {"/my-bug-assignedTo.json?sid=s1", "bugs", 1, 1, 8, 20, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        json reply = GetJson(standin, c.target);
        ASSERT_EQ(reply.value("status", ""), "success");
        EXPECT_EQ(reply.value("md5", "").size(), 32u);
        json data = ListData(reply);
        // `pager` and `items` are references into `data`, which therefore has to outlive them.
        const json& pager = data.at("pager");
        // No case expects -1, so a missing member fails the comparison.
        EXPECT_EQ(pager.value("pageID", -1), c.pageId);
        EXPECT_EQ(pager.value("pageTotal", -1), c.pageTotal);
        EXPECT_EQ(pager.value("recTotal", -1), c.recTotal);
        EXPECT_EQ(pager.value("recPerPage", -1), c.recPerPage);
        const json& items = data.at(c.member);
        ASSERT_EQ(items.size(), c.count);
        // Starts above the ids in use so that the first item passes. The strict comparison below
        // also rejects an id that appears twice.
        long previous = 1L << 30;
        for (const json& item : items) {
            ASSERT_TRUE(item["id"].is_string());
            long id = std::stol(item["id"].get<std::string>());
            EXPECT_LT(id, previous);  // newest first
            previous = id;
            // Bugs carry a `title`, the other kinds a `name`. Wrapping the literal in
            // `std::string` compares the characters, not two pointers.
            EXPECT_TRUE(item.contains(c.member == std::string("bugs") ? "title" : "name"));
            EXPECT_TRUE(item["status"].is_string());
        }
    }
}

TEST_F(StandinSession, AddedItemsComeFirstWithNewIds) {
    SignIn();
    // Fetches the list anew at each call, so it sees what the control requests have changed in the
    // meantime.
    auto firstId = [&] {
        json data = ListData(GetJson(standin, "/my-story-assignedTo.json?sid=s1"));
        return std::stol(data["stories"][0]["id"].get<std::string>());
    };
    const long before = firstId();
    json added = standin.Control("add-items?kind=story&count=2");
    ASSERT_EQ(added["ids"].size(), 2u);
    // The new ids are reported in rising order and the list runs newest first, so the second of
    // the two ids heads it.
    EXPECT_EQ(firstId(), std::stol(added["ids"][1].get<std::string>()));
    EXPECT_GT(firstId(), before);

    // Checked on a kind to which nothing was added, so the list must hold exactly three.
    standin.Set("items", "3");
    json data = ListData(GetJson(standin, "/my-bug-closedBy.json?sid=s1"));
    EXPECT_EQ(data["bugs"].size(), 3u);
}

// Signs in first, since a refused list would hide the effect of the list faults. Setting a fault
// replaces the one before it: `list-no-items` expects the pager that `list-no-pager` has just
// taken away.
TEST_F(StandinSession, FaultsBendTheReplies) {
    SignIn();
    const std::string list = "/my-todo-today.json?sid=s1";
    const std::string discovery = "/index.php?mode=getconfig";
    struct Case {
        std::string fault, target;
        std::function<void(const std::string& body)> check;
    } cases[] = {
        {"list-empty-body", list, [](const std::string& body) { EXPECT_EQ(body, ""); }},
        {"list-not-json", list,
         [](const std::string& body) {
             EXPECT_TRUE(json::parse(body, nullptr, false).is_discarded());
         }},
        {"list-no-pager", list,
         [](const std::string& body) {
             json data = ListData(json::parse(body));
             EXPECT_FALSE(data.contains("pager"));
             EXPECT_TRUE(data.contains("todos"));
         }},
        {"list-no-items", list,
         [](const std::string& body) {
             json data = ListData(json::parse(body));
             EXPECT_TRUE(data.contains("pager"));
             EXPECT_FALSE(data.contains("todos"));
         }},
        {"list-pageid-string", list,
         [](const std::string& body) {
             // Compared with a JSON string, so the number 1 would not pass.
             EXPECT_EQ(ListData(json::parse(body))["pager"]["pageID"], json("1"));
         }},
        {"list-data-object", list,
         [](const std::string& body) {
             // Here `data` is a plain object, so `ListData` would throw; the member is read
             // directly instead.
             EXPECT_TRUE(json::parse(body)["data"]["pager"].is_object());
         }},
        {"discovery-array", discovery,
         [](const std::string& body) { EXPECT_TRUE(json::parse(body).is_array()); }},
        {"discovery-empty", discovery, [](const std::string& body) { EXPECT_EQ(body, ""); }},
        {"discovery-html", discovery,
         [](const std::string& body) { EXPECT_EQ(body.rfind("<!DOCTYPE html>", 0), 0u); }},
        {"login-refused", QueryLogin(kDigest4242),
         [](const std::string& body) { EXPECT_EQ(json::parse(body)["status"], "failed"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        standin.Set("fault", c.fault);
        c.check(Get(standin, c.target).body);
    }
    // An empty name switches the fault off, and the sign-in that was refused a moment ago succeeds
    // again.
    standin.Set("fault", "");
    EXPECT_EQ(GetJson(standin, QueryLogin(kDigest4242)).value("status", ""), "success");
    // A misspelt fault name has to throw; otherwise a test would run against normal replies
    // without noticing.
    EXPECT_THROW(standin.Set("fault", "no-such-fault"), std::runtime_error);
}

TEST_F(StandinSession, SlowFaultDelaysOnlyPlenkoRequests) {
    using std::chrono::milliseconds;
    // Sets the fault and its delay in one request.
    standin.Control("set?fault=all-slow&slowSeconds=1");
    auto start = std::chrono::steady_clock::now();
    // Reading the log while the fault is on must stay below the one-second delay, which shows that
    // it is exempt.
    standin.RequestLog();
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(900));
    start = std::chrono::steady_clock::now();
    Get(standin, "/index.php?mode=getconfig");
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(1000));
}

TEST_F(StandinSession, LogsTargetsExactlyAsReceived) {
    // Drops anything logged before this point, so the comparison below can demand the exact list.
    standin.ClearLog();
    // No sign-in comes first: refused and unknown targets are logged as well. The doubled `&&`
    // must survive, and `%41` must not turn into the letter A.
    const std::vector<std::string> sent = {
        "/index.php?mode=getconfig",
        "/index.php?m=my&f=bug&type=openedBy&&orderBy=id_desc&recTotal=3&recPerPage=20&pageID=1&"
        "t=json&sid=s1",
        "/my-todo-today--all-id_desc,status,begin-5-20-1.json?sid=s1",
        "/no-such-page.html?x=%41",
    };
    for (const auto& target : sent) Get(standin, target);
    standin.Control("set?fault=");  // control requests stay out of the log
    EXPECT_EQ(standin.RequestLog(), sent);
    standin.ClearLog();
    EXPECT_TRUE(standin.RequestLog().empty());
}

TEST_F(StandinSession, BenchServesOnePreparedBody) {
    SignIn();
    standin.Control("bench?items=50");
    const std::string first = Get(standin, "/my-todo-today.json?sid=s1").body;
    EXPECT_EQ(Get(standin, "/my-task-assignedTo.json?sid=s1").body, first);
    EXPECT_EQ(ListData(json::parse(first))["todos"].size(), 50u);
    standin.Control("bench?items=off");
    EXPECT_EQ(ListData(GetJson(standin, "/my-todo-today.json?sid=s1"))["todos"].size(), 5u);
}

TEST_F(StandinSession, FixedHttpCases) {
    struct Case {
        std::string name;
        int status;
        std::string body;
    } cases[] = {
        {"brace", 200, "{}"},
        {"empty", 200, ""},
        {"lf", 200, "first\nsecond\nthird\n"},
        {"redirect", 302, "moved"},
        {"slow?seconds=0.1", 200, "slow"},
    };
    // A name may bring its own query, as `slow?seconds=0.1` does, because it is simply appended to
    // the path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply = Get(standin, "/__standin/http/" + c.name);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
    }
    Reply error = Get(standin, "/__standin/http/500");
    EXPECT_EQ(error.status, 500);
    EXPECT_GE(std::count(error.body.begin(), error.body.end(), '\n'), 3);
    EXPECT_EQ(Get(standin, "/__standin/http/redirect").location, "/__standin/http/brace");
    EXPECT_EQ(Get(standin, "/unknown").status, 404);
}

TEST(StandinHttps, ServesWithAThrowAwayCertificate) {
    // Declared before the server so that it is destroyed after it, and the certificate files last
    // as long as the server does.
    testsupport::TempDir folder(false);
    auto pair = testsupport::MakeSelfSignedCertificate(folder.Path().string());
    Standin standin({"--cert", pair.certFile, "--key", pair.keyFile});
    ASSERT_EQ(standin.BaseUrl().rfind("https://127.0.0.1:", 0), 0u);

    // `Get` cannot be used here, as it names no certificate to trust. A self-signed certificate is
    // its own issuer, so the same file serves as the CA file.
    httplib::SSLClient client("127.0.0.1", standin.Port());
    client.set_ca_cert_path(pair.certFile.c_str());
    client.enable_server_certificate_verification(true);
    auto verified = client.Get("/index.php?mode=getconfig");
    // A failed handshake gives no result at all, and the error text then tells why.
    ASSERT_TRUE(verified) << httplib::to_string(verified.error());
    EXPECT_EQ(verified->status, 200);
    EXPECT_TRUE(standin.RequestLog().size() == 1);
}

// The constructor itself must report the failure, so that no test goes on with an object that has
// no server behind it.
TEST(StandinWrapper, ThrowsWhenTheServerCannotStart) {
    EXPECT_THROW(Standin({"--port", "not-a-number"}), std::runtime_error);
    EXPECT_THROW(Standin({"--cert", "/nonexistent/cert.pem", "--key", "/nonexistent/key.pem"}),
                 std::runtime_error);
}

}  // namespace
