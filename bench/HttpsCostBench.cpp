// CPU of the client's requests over HTTP and over HTTPS side by side, in one run and in
// interleaved rounds: one request, a sync of four lists, and a signed-in start (discovery,
// sign-in, four lists). HTTPS verifies against the system's trusted roots with the stand-in's
// test CA in the CA file, as a user with an internal CA runs it, so the store has the size of
// the system's. Beside it, one bare libcurl request that parses the same roots on its own handle
// (CAINFO), the way each request paid for them before the store was shared.
//
// Usage: plenko_bench_https [ROUNDS]   (default 15; the figures are medians over the rounds)
#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/Http.h"
#include "api/PlenkoAPIUnit.h"
#include "api/TrustedRoots.h"
#include "platform/Heap.h"
#include "platform/SecretProtection.h"
#include "plenko/Version.h"
#include "support/Certificates.h"
#include "support/Standin.h"
#include "support/TempDir.h"

namespace {

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double WallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Figure {
    std::vector<double> cpu, wall;
    void Add(double c, double w) {
        cpu.push_back(c);
        wall.push_back(w);
    }
};

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs `work` `times` times; adds the CPU and wall time of one run to `figure`.
void Measure(Figure& figure, int times, const std::function<bool()>& work) {
    const double c0 = CpuMs(), w0 = WallMs();
    for (int i = 0; i < times; ++i) {
        if (!work()) {
            std::fprintf(stderr, "a request failed\n");
            std::exit(1);
        }
    }
    figure.Add((CpuMs() - c0) / times, (WallMs() - w0) / times);
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// One GET on a fresh handle that parses `bundle` itself, with HttpGet's other options.
bool BundleParsedPerHandle(const std::string& url, const std::string& bundle) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(h, CURLOPT_SSL_ENABLE_ALPN, 0L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "plenko-notifier/" PLENKO_VERSION);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CAINFO, bundle.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
    return curl_easy_perform(h) == CURLE_OK;
}

bool SignInTo(const std::string& url) {
    plenko::User.Url = url;
    plenko::User.Account = "demo";
    plenko::User.PassMd5 = plenko::Md5Hex("demo123");
    plenko::HandleResult result;
    plenko::SignIn(result);
    if (!result.Success) std::fprintf(stderr, "sign-in failed:\n%s\n", result.Message.c_str());
    return result.Success;
}

bool SyncFourLists() {
    for (plenko::BrowseType type :
         {plenko::btTodo, plenko::btTask, plenko::btBug, plenko::btStory}) {
        if (!plenko::LoadDataList(type, plenko::assignedTo, "")->Success) return false;
    }
    return true;
}

std::string SystemBundle() {
    CURL* h = curl_easy_init();
    char* file = nullptr;
    curl_easy_getinfo(h, CURLINFO_CAINFO, &file);
    std::string path = file != nullptr ? file : "";
    curl_easy_cleanup(h);
    return path;
}

int CountCertificates(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) count += line == "-----BEGIN CERTIFICATE-----";
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    platform::KeepLoadsMemoryApart();  // as the program starts
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    constexpr int kRequests = 10, kSyncs = 3;

    testsupport::TempDir folder;  // config.json and the key file stay out of the caller's folder
    platform::SetSecretKeyFileForTesting(folder.File("secret.key"));
    const std::string dir = folder.Path().string();
    const auto ca = testsupport::MakeCertificateAuthority(dir, "bench-ca");
    const auto server = testsupport::MakeSignedCertificate(dir, "server", ca);
    testsupport::Standin http;
    testsupport::Standin https({"--cert", server.certFile, "--key", server.keyFile});

    const std::string system = SystemBundle();
    const std::string bundle = dir + "/bundle.pem";
    {
        std::ofstream out(bundle);
        out << std::ifstream(system).rdbuf() << std::ifstream(ca.certFile).rdbuf();
    }
    plenko::SetTrustedCaFile(ca.certFile);  // beside the system's roots
    plenko::InitPlenkoAPI();

    const std::string httpsDiscovery = https.BaseUrl() + "/index.php?mode=getconfig";
    const std::string httpDiscovery = http.BaseUrl() + "/index.php?mode=getconfig";
    // The one parse of the roots, at the first HTTPS request of the run.
    Figure first;
    Measure(first, 1, [&] { return !plenko::HttpGet(httpsDiscovery).empty(); });

    Figure request[2], sync[2], start[2], perHandle;
    const std::string bases[2] = {http.BaseUrl(), https.BaseUrl()};
    const std::string discovery[2] = {httpDiscovery, httpsDiscovery};
    for (int round = 0; round < rounds; ++round) {
        for (int s = 0; s < 2; ++s) {
            Measure(start[s], 1, [&] { return SignInTo(bases[s]) && SyncFourLists(); });
            Measure(request[s], kRequests, [&] { return !plenko::HttpGet(discovery[s]).empty(); });
            Measure(sync[s], kSyncs, SyncFourLists);
        }
        Measure(perHandle, kRequests,
                [&] { return BundleParsedPerHandle(httpsDiscovery, bundle); });
    }

    std::printf(
        "plenko_bench_https: %d rounds; trusted roots: %s (%d certificates) + the test CA "
        "in the CA file; store parsed %ld time(s)\n",
        rounds, system.c_str(), CountCertificates(system), plenko::TrustedRootsBuildCount());
    std::printf("%-58s %10s %10s\n", "median per operation", "CPU ms", "wall ms");
    const auto row = [](const char* name, const Figure& f) {
        std::printf("%-58s %10.2f %10.2f\n", name, Median(f.cpu), Median(f.wall));
    };
    row("first HTTPS request (parses the roots once)", first);
    row("request over HTTP", request[0]);
    row("request over HTTPS, shared store", request[1]);
    row("request over HTTPS, roots parsed on its own handle", perHandle);
    row("sync of four lists over HTTP", sync[0]);
    row("sync of four lists over HTTPS", sync[1]);
    row("signed-in start (discovery, sign-in, 4 lists) over HTTP", start[0]);
    row("signed-in start (discovery, sign-in, 4 lists) over HTTPS", start[1]);
    // The start's target is the whole program's (scripts/https.sh): Qt's start-up weighs there.
    std::printf("HTTPS/HTTP CPU in the client: request %.2f, sync %.2f, signed-in start %.2f\n",
                Median(request[1].cpu) / Median(request[0].cpu),
                Median(sync[1].cpu) / Median(sync[0].cpu),
                Median(start[1].cpu) / Median(start[0].cpu));
    std::printf("CPU per HTTPS request with the system-sized store: %.2f ms (target <= 3)\n",
                Median(request[1].cpu));
    plenko::DestroyPlenkoAPI();
    return 0;
}
