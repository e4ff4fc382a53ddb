#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <thread>

#include <httplib.h>

#include "api/ApiState.h"
#include "api/Http.h"
#include "api/SignIn.h"
#include "plenko/Version.h"
#include "support/Certificates.h"
#include "support/CleanState.h"
#include "support/LoopbackServer.h"
#include "support/Spawn.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using plenko::HandleResult;
using plenko::HttpGet;
using plenko::HttpGetWithTimeout;
using plenko::Json;
using plenko::Logout;
using plenko::ServerConfig;
using plenko::SetHttpCaFileForTesting;
using plenko::SetHttpTransferLimitForTesting;
using plenko::TransferAbortScope;
using plenko::User;
using namespace std::chrono_literals;
using testsupport::BindLoopback;
using testsupport::LoopbackServer;

constexpr size_t kBodyLimit = 16u * 1024u * 1024u;

// The canned replies of the HTTP tests, by path.
void Answer(const httplib::Request& req, httplib::Response& res) {
    static const std::map<std::string, std::pair<int, std::string>> canned = {
        {"/json", {200, "{\"status\":\"success\",\"data\":\"[]\"}\n"}},
        {"/error500", {500, "<html>\r\n<body>Internal error</body>\r\n</html>\r\n"}},
        {"/object", {200, "{}"}},
        {"/lf", {200, "a\nb\n"}},
        {"/mixed", {200, "a\r\n\nb\rc\n\r\nlast"}},
        {"/empty", {200, ""}},
        {"/chinese", {200, "{\"title\":\"\xE6\x96\xB0\xE7\x9A\x84\"}"}},
    };
    if (req.path == "/redirect") {
        res.status = 302;
        res.set_header("Location", "/json");
        res.set_content("moved\n", "text/plain");
    } else if (req.path == "/slow") {
        LoopbackServer::Pause(10s);
        res.set_content("late", "text/plain");
    } else if (req.path == "/largest") {
        res.set_content(std::string(kBodyLimit, 'x'), "text/plain");
    } else if (req.path == "/huge") {
        res.set_content(std::string(kBodyLimit + 1u, 'x'), "text/plain");
    } else if (const auto it = canned.find(req.path); it != canned.end()) {
        res.status = it->second.first;
        res.set_content(it->second.second, "text/plain");
    } else {
        res.status = 404;
    }
}

class HttpTest : public ::testing::Test {
protected:
    LoopbackServer server{&Answer};
    std::string Get(const std::string& path) { return HttpGet(server.Url(path)); }
};

TEST_F(HttpTest, BodiesComeBackAsCrLfLines) {
    struct Case {
        const char* path;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"/json", "{\"status\":\"success\",\"data\":\"[]\"}\r\n"},
        // The status is no concern of ours: a 500 or 404 page is a body like any other.
        {"/error500", "<html>\r\n<body>Internal error</body>\r\n</html>\r\n"},
        {"/object", "{}\r\n"},
        {"/lf", "a\r\nb\r\n"},
        // A CR elsewhere than before LF belongs to the line; a last line without LF still counts.
        {"/mixed", "a\r\n\r\nb\rc\r\n\r\nlast\r\n"},
        {"/empty", ""},
        {"/chinese", "{\"title\":\"\xE6\x96\xB0\xE7\x9A\x84\"}\r\n"},
        {"/nowhere", ""},  // 404 with an empty body
        {"/redirect", "moved\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Get(c.path), c.expected) << c.path;
    // The redirect was not followed: nobody asked for /json after /redirect.
    const auto seen = server.Seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().path, "/redirect");
}

TEST_F(HttpTest, SendsHttp10WithOurUserAgentAndNoProxy) {
    // A proxy from the environment must not be used: this one would refuse every connection.
    setenv("http_proxy", "http://127.0.0.1:9", 1);
    const std::string body = Get("/object");
    unsetenv("http_proxy");
    EXPECT_EQ(body, "{}\r\n");
    const auto seen = server.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].version, "HTTP/1.0");
    EXPECT_EQ(seen[0].userAgent, "plenko-notifier/" PLENKO_VERSION);
}

TEST_F(HttpTest, BodyLimitIsSixteenMebibytes) {
    EXPECT_EQ(Get("/largest").size(), kBodyLimit + 2u);  // one line, and its CR LF
    EXPECT_EQ(Get("/huge"), "");
}

TEST_F(HttpTest, AbortScopeEndsARunningTransferAndRefusesNewOnes) {
    auto pending = std::async(std::launch::async, [this] { return Get("/slow"); });
    while (server.Seen().empty()) std::this_thread::sleep_for(10ms);
    const auto start = std::chrono::steady_clock::now();
    {
        TransferAbortScope abort;
        ASSERT_EQ(pending.wait_for(3s), std::future_status::ready);
        EXPECT_EQ(pending.get(), "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);

        EXPECT_EQ(Get("/json"), "");
        EXPECT_EQ(server.Seen().size(), 1u);  // the refused one never reached the server
    }
    // Once the scope is gone, transfers work again.
    EXPECT_NE(Get("/json"), "");
}

TEST(HttpFailureTest, ClosedPortAndBadUrlsGiveEmptyText) {
    // Take a free port and close it again: nothing listens there.
    sockaddr_in address;
    const int fd = BindLoopback(address);
    ASSERT_GE(fd, 0);
    const int port = ntohs(address.sin_port);
    close(fd);

    EXPECT_EQ(HttpGet("http://127.0.0.1:" + std::to_string(port) + "/"), "");
    EXPECT_EQ(HttpGetWithTimeout("http://127.0.0.1:" + std::to_string(port) + "/", 2, 2), "");
    EXPECT_EQ(HttpGet(""), "");
    EXPECT_EQ(HttpGet("ftp://127.0.0.1/"), "");
    EXPECT_EQ(HttpGet("file:///etc/hostname"), "");
}

TEST(HttpAbortTest, AbortScopeEndsATransferStillConnecting) {
    // A listener whose accept queue is full drops further connection attempts, so a client
    // stays in its connect wait.
    sockaddr_in address;
    const int listener = BindLoopback(address);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(listen(listener, 0), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    auto pending = std::async(std::launch::async, [&] { return HttpGetWithTimeout(url, 30, 30); });
    const bool stillWaiting = pending.wait_for(1500ms) == std::future_status::timeout;
    std::future_status status = std::future_status::ready;
    std::chrono::steady_clock::duration took{};
    if (stillWaiting) {
        const auto start = std::chrono::steady_clock::now();
        TransferAbortScope abort;
        status = pending.wait_for(5s);
        took = std::chrono::steady_clock::now() - start;
    }
    const std::string body = pending.get();
    for (const int fd : fillers) close(fd);
    close(listener);

    if (!stillWaiting) GTEST_SKIP() << "this system answered the connection attempt at once";
    EXPECT_EQ(status, std::future_status::ready);
    EXPECT_LT(took, 2500ms);
    EXPECT_EQ(body, "");
}

TEST(HttpWaitTest, ShortWaitLimitEndsASilentServer) {
    LoopbackServer server{&Answer};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpGetWithTimeout(server.Url("/slow"), 1, 30), "");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 5s);
}

// Replies that keep coming a byte at a time, faster than any per-wait limit would notice.
class HttpTrickleTest : public ::testing::Test {
protected:
    testsupport::CleanState clean;
    // Valid JSON padded with blanks: at four bytes a second it would take minutes to arrive.
    static std::string SlowReply(const httplib::Request&) { return "{}" + std::string(2000, ' '); }
};

TEST_F(HttpTrickleTest, WholeTransferLimitEndsAReplyThatTrickles) {
    // Declared before the server, so that the server stops first if the transfer never ends.
    std::future<std::string> pending;
    LoopbackServer server(&SlowReply);
    server.Trickle(250ms);
    SetHttpTransferLimitForTesting(2s);

    const auto start = std::chrono::steady_clock::now();
    pending = std::async(std::launch::async, [&] { return HttpGet(server.BaseUrl() + "/"); });
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready) << "still reading the trickle";
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(pending.get(), "") << "a cut transfer is a failed one";
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 5s);
}

TEST_F(HttpTrickleTest, SignOutGivesUpAfterOneSecond) {
    std::future<void> pending;
    LoopbackServer server(&SlowReply);
    server.Trickle(250ms);
    User.Url = server.BaseUrl();
    ServerConfig = Json{{"requestType", "GET"}, {"sessionName", "sid"}, {"sessionID", "s1"}};

    HandleResult result{false, ""};
    const auto start = std::chrono::steady_clock::now();
    pending = std::async(std::launch::async, [&] { Logout(result); });
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready) << "sign-out still waiting";
    const auto took = std::chrono::steady_clock::now() - start;
    pending.get();
    EXPECT_TRUE(result.Success);
    EXPECT_EQ(server.Seen().size(), 1u);  // never sent again
    // The sign-out's own limit, not the one a test may set for the others.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 4s);
}

// openssl s_server on a free loopback port, answering every request with its status page.
class OpensslServer {
public:
    OpensslServer(const testsupport::CertPair& pair, std::vector<std::string> extra) {
        sockaddr_in address;
        const int fd = BindLoopback(address);
        if (fd < 0) return;
        port_ = ntohs(address.sin_port);
        close(fd);

        std::vector<std::string> args = {
            "openssl", "s_server",    "-accept", "127.0.0.1:" + std::to_string(port_),
            "-cert",   pair.certFile, "-key",    pair.keyFile,
            "-www"};
        args.insert(args.end(), extra.begin(), extra.end());
        const std::vector<char*> argv = testsupport::PointersTo(args);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "openssl", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);

        // Ready once it takes connections; a bare connect and close does not upset it.
        for (int i = 0; i < 100 && pid_ > 0 && !ready_; ++i) {
            const int probe = socket(AF_INET, SOCK_STREAM, 0);
            ready_ = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            close(probe);
            if (!ready_) std::this_thread::sleep_for(50ms);
        }
    }
    ~OpensslServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    OpensslServer(const OpensslServer&) = delete;
    OpensslServer& operator=(const OpensslServer&) = delete;

    bool Ready() const { return ready_; }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int port_ = 0;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Key pairs made at run time with the openssl tool, one per subject alternative name.
class HttpsTest : public ::testing::Test {
protected:
    // The certificate's file, or "" when openssl could not make it.
    static std::string MakeCertificate(const testsupport::TempDir& dir, const std::string& name,
                                       const std::string& altNames) {
        try {
            return testsupport::MakeSelfSignedCertificate(dir.Path().string(), name, altNames)
                .certFile;
        } catch (const std::runtime_error&) {
            return std::string();
        }
    }
    // A server with the canned replies over HTTPS, with the key pair MakeCertificate wrote.
    static LoopbackServer TlsServer(const std::string& cert) {
        return LoopbackServer(&Answer, cert, testsupport::KeyFileOf(cert));
    }
    testsupport::CleanState clean;
    testsupport::TempDir dir{false};
};

TEST_F(HttpsTest, ServerThatRefusesUnknownProtocolNamesIsServed) {
    // Such a front end ends the handshake on any protocol name it does not speak, "http/1.0"
    // included; a client that names none is served.
    const auto pair = testsupport::MakeSelfSignedCertificate(dir.Path().string());
    OpensslServer server(pair, {"-alpn", "http/1.1"});
    ASSERT_TRUE(server.Ready()) << "openssl s_server did not start";
    SetHttpCaFileForTesting(pair.certFile);
    const std::string body = HttpGet(server.Url());
    EXPECT_NE(body.find("<HTML>"), std::string::npos) << body;
}

TEST_F(HttpsTest, CertificateChainAndHostNameAreVerified) {
    const std::string good = MakeCertificate(dir, "good", "IP:127.0.0.1,DNS:localhost");
    const std::string other = MakeCertificate(dir, "other", "DNS:other.example");
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(other.empty());

    {
        LoopbackServer server{TlsServer(good)};
        const std::string url = server.Url("/object");
        EXPECT_EQ(HttpGet(url), "") << "self-signed and not trusted";
        SetHttpCaFileForTesting(good);
        EXPECT_EQ(HttpGet(url), "{}\r\n");
        SetHttpCaFileForTesting("");
        EXPECT_EQ(HttpGet(url), "") << "back to the system's roots";
    }
    {
        // Trusted, but issued for another host name.
        LoopbackServer server{TlsServer(other)};
        SetHttpCaFileForTesting(other);
        EXPECT_EQ(HttpGet(server.Url("/object")), "");
    }
}

}  // namespace
