// Servers with their own CA: the certificate failure said in the user's message, the CA file the
// user trusts beside the system's roots, and one parsed store shared by every request.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "api/ApiTestFixture.h"
#include "api/Http.h"
#include "api/TrustedRoots.h"
#include "support/Certificates.h"

namespace {

using plenko::assignedTo;
using plenko::btTodo;
using plenko::GetConfig;
using plenko::HandleResult;
using plenko::HttpGet;
using plenko::LoadDataList;
using plenko::Logout;
using plenko::SetHttpCaFileForTesting;
using plenko::SetTrustedCaFile;
using plenko::TransferFailure;
using plenko::TrustedRootsBuildCount;
using plenko::User;
using testsupport::CertPair;
using testsupport::Standin;

// Two CAs and stand-ins whose certificates they signed, made once: openssl takes a while.
struct Pki {
    testsupport::TempDir dir{false};
    CertPair caA, caB, serverA, otherHostA, serverB;
    std::unique_ptr<Standin> standinA, otherHostStandin, standinB;

    Pki() {
        const std::string folder = dir.Path().string();
        caA = testsupport::MakeCertificateAuthority(folder, "ca-a");
        caB = testsupport::MakeCertificateAuthority(folder, "ca-b");
        serverA = testsupport::MakeSignedCertificate(folder, "server-a", caA);
        otherHostA =
            testsupport::MakeSignedCertificate(folder, "other-a", caA, "DNS:other.example");
        serverB = testsupport::MakeSignedCertificate(folder, "server-b", caB);
        const auto start = [](const CertPair& pair) {
            return std::make_unique<Standin>(
                std::vector<std::string>{"--cert", pair.certFile, "--key", pair.keyFile});
        };
        standinA = start(serverA);
        otherHostStandin = start(otherHostA);
        standinB = start(serverB);
    }
};

class TrustTest : public apitest::ApiTest {
protected:
    static void SetUpTestSuite() { pki = new Pki; }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }

    // Writes `certificates` (PEM files) one after another into the CA file in the test's folder.
    std::string WriteCaFile(const std::vector<std::string>& certificates) {
        std::string text;
        for (const std::string& file : certificates) text += testsupport::ReadFile(file);
        testsupport::WriteFile(caFile, text);
        return caFile.string();
    }

    static Pki* pki;
    std::filesystem::path caFile = dir.Path() / "trusted.pem";
};

Pki* TrustTest::pki = nullptr;

// The failure text split at every CR LF.
std::vector<std::string> AllLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

struct CaFileCase {
    const char* name;
    enum { None, CaA, CaB, Missing, NoCertificate } file;
    bool otherHost;         // the server's certificate names another host
    bool signsIn;           // the discovery succeeds
    const char* reason;     // in the certificate line ("" when there is none)
    const char* caProblem;  // in the CA file line ("" when there is none)
};

void PrintTo(const CaFileCase& c, std::ostream* out) {
    *out << c.name;
}

class CaFileCaseTest : public TrustTest, public ::testing::WithParamInterface<CaFileCase> {};

TEST_P(CaFileCaseTest, DiscoverySaysWhyTheCertificateFailed) {
    const CaFileCase& c = GetParam();
    SetHttpCaFileForTesting(pki->caB.certFile);  // the system's roots, for this test
    switch (c.file) {
        case CaFileCase::None:
            break;
        case CaFileCase::CaA:
            SetTrustedCaFile(WriteCaFile({pki->caA.certFile}));
            break;
        case CaFileCase::CaB:
            SetTrustedCaFile(WriteCaFile({pki->caB.certFile}));
            break;
        case CaFileCase::Missing:
            SetTrustedCaFile((dir.Path() / "absent.pem").string());
            break;
        case CaFileCase::NoCertificate:
            testsupport::WriteFile(caFile, "-----BEGIN NOTHING-----\nplenko\n");
            SetTrustedCaFile(caFile.string());
            break;
    }
    User.Url = (c.otherHost ? pki->otherHostStandin : pki->standinA)->BaseUrl();
    HandleResult result;
    GetConfig(result);
    ASSERT_EQ(result.Success, c.signsIn) << result.Message;
    if (c.signsIn) return;

    const std::vector<std::string> lines = AllLines(result.Message);
    // The usual message first, the reasons after it, then the request and the empty reply.
    ASSERT_GE(lines.size(), 3u) << result.Message;
    EXPECT_EQ(lines[0], StringsUnit::Text(StringsUnit::TextId::rserrorcannotconnectplenko));
    const size_t reasons = (*c.reason ? 1 : 0) + (*c.caProblem ? 1 : 0);
    ASSERT_EQ(lines.size(), 3 + reasons) << result.Message;
    if (*c.reason) {
        EXPECT_EQ(lines[1].rfind("服务器证书不受信任：", 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find(c.reason), std::string::npos) << lines[1];
    }
    if (*c.caProblem) {
        EXPECT_EQ(lines[2].rfind("无法使用CA证书文件：", 0), 0u) << lines[2];
        EXPECT_NE(lines[2].find(c.caProblem), std::string::npos) << lines[2];
    }
    EXPECT_EQ(lines[1 + reasons], "Request get: " + User.Url + "/index.php?mode=getconfig");
    EXPECT_EQ(lines[2 + reasons], "Server returned: ");
}

INSTANTIATE_TEST_SUITE_P(
    CaFiles, CaFileCaseTest,
    ::testing::Values(CaFileCase{"noCaFile", CaFileCase::None, false, false, "local issuer", ""},
                      CaFileCase{"signerTrusted", CaFileCase::CaA, false, true, "", ""},
                      CaFileCase{"anotherCa", CaFileCase::CaB, false, false, "local issuer", ""},
                      CaFileCase{"missingFile", CaFileCase::Missing, false, false, "local issuer",
                                 "absent.pem: No such file or directory"},
                      CaFileCase{"noCertificateInFile", CaFileCase::NoCertificate, false, false,
                                 "local issuer", "trusted.pem: holds no PEM certificate"},
                      // Trusted signer, wrong name: the host name is still checked.
                      CaFileCase{"otherHostName", CaFileCase::CaA, true, false, "subject name",
                                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrustTest, FailureThatIsNotTheCertificateKeepsTheThreeLines) {
    SetTrustedCaFile((dir.Path() / "absent.pem").string());
    User.Url = "https://127.0.0.1:1";  // nothing listens there
    HandleResult result;
    GetConfig(result);
    ASSERT_FALSE(result.Success);
    EXPECT_EQ(AllLines(result.Message).size(), 3u) << result.Message;
}

TEST_F(TrustTest, CaFileCountsBesideTheSystemRootsNeverInsteadOfThem) {
    SetHttpCaFileForTesting(pki->caB.certFile);
    const std::string urlA = pki->standinA->BaseUrl() + "/index.php?mode=getconfig";
    const std::string urlB = pki->standinB->BaseUrl() + "/index.php?mode=getconfig";
    EXPECT_EQ(HttpGet(urlA), "");
    EXPECT_NE(HttpGet(urlB), "");
    SetTrustedCaFile(WriteCaFile({pki->caA.certFile}));
    EXPECT_NE(HttpGet(urlA), "");
    EXPECT_NE(HttpGet(urlB), "") << "the system's roots still count";
}

TEST_F(TrustTest, MachinesOwnRootsWithTheCaFile) {
    // No stand-in for the system's roots here: this machine's own, as the program meets them.
    const std::string url = pki->standinA->BaseUrl() + "/index.php?mode=getconfig";
    TransferFailure failure;
    EXPECT_EQ(HttpGet(url, &failure), "");
    EXPECT_NE(failure.certificate, "");
    SetTrustedCaFile(WriteCaFile({pki->caA.certFile}));
    EXPECT_NE(HttpGet(url), "");
}

TEST_F(TrustTest, RootsAreParsedOnceAndAgainWhenTheCaFileChanges) {
    SetHttpCaFileForTesting(pki->caB.certFile);
    SetTrustedCaFile(WriteCaFile({pki->caB.certFile}));
    const std::string url = pki->standinA->BaseUrl() + "/index.php?mode=getconfig";

    const long before = TrustedRootsBuildCount();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(HttpGet(url), "") << "signer not trusted yet";
    EXPECT_EQ(TrustedRootsBuildCount() - before, 1) << "parsed again without a change";

    // The signer added while running counts from the next request ...
    WriteCaFile({pki->caB.certFile, pki->caA.certFile});
    for (int i = 0; i < 3; ++i) EXPECT_NE(HttpGet(url), "") << "signer added";
    EXPECT_EQ(TrustedRootsBuildCount() - before, 2);
    // ... and so does its removal.
    WriteCaFile({pki->caB.certFile});
    EXPECT_EQ(HttpGet(url), "") << "signer removed";
    // A file that goes away leaves the system's roots.
    std::filesystem::remove(caFile);
    EXPECT_EQ(HttpGet(url), "");
    EXPECT_NE(HttpGet(pki->standinB->BaseUrl() + "/index.php?mode=getconfig"), "");
}

// The window thread signs out while a worker loads lists, both verifying against the shared
// store, which is parsed again under them as the CA file changes.
TEST_F(TrustTest, SignOutOnTheWindowThreadDuringLoads) {
    SetHttpCaFileForTesting(pki->caB.certFile);
    SetTrustedCaFile(WriteCaFile({pki->caA.certFile}));
    testsupport::SignInAsDemo(*pki->standinA);

    std::atomic<bool> stop{false};
    std::atomic<int> loads{0};
    std::thread worker([&] {
        while (!stop.load()) {
            LoadDataList(btTodo, assignedTo, "");
            loads.fetch_add(1);
        }
    });
    for (int i = 0; i < 10; ++i) {
        WriteCaFile({pki->caA.certFile});  // same roots, new time stamp: parsed again
        // A load in flight at each sign-out.
        const int seen = loads.load();
        for (int wait = 0; wait < 200 && loads.load() == seen; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        HandleResult result;
        Logout(result);
        EXPECT_TRUE(result.Success);
    }
    stop = true;
    worker.join();
    const std::vector<std::string> log = pki->standinA->RequestLog();
    const auto count = [&](const char* word) {
        return std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(word) != std::string::npos;
        });
    };
    EXPECT_EQ(count("logout"), 10);
    EXPECT_GE(count("f=todo"), 10);
}

}  // namespace
