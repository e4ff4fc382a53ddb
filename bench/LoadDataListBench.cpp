// LoadDataList end to end against the stand-in, next to the parts it cannot avoid: one bare
// libcurl GET of the same URL and joining the body's lines; and, as the yardstick for reading
// the reply, nlohmann parses of the body and of its data text (how the client read replies
// before simdjson). After the run tables give, per item count, the ratios.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "api/PlenkoAPIUnit.h"
#include "platform/Heap.h"
#include "platform/SecretProtection.h"
#include "plenko/Version.h"
#include "support/Standin.h"
#include "support/TempDir.h"

namespace {

testsupport::Standin* standin = nullptr;

void PrepareReply(benchmark::State& state) {
    standin->Control("bench?kind=todo&items=" + std::to_string(state.range(0)));
}

std::string ListUrl() {
    return plenko::GetAPI({{"module", "my"}, {"method", "todo"}, {"type", "today"}});
}

size_t Append(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

int NoAbort(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return 0;
}

// The options HttpGet sets, on a fresh handle each time as HttpGet does.
std::string BareGet(const std::string& url) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    CURL* h = curl.get();
    std::string body;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "plenko-notifier/" PLENKO_VERSION);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 90L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 90L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &NoAbort);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (curl_easy_perform(h) != CURLE_OK) return std::string();
    return body;
}

void LoadDataList(benchmark::State& state) {
    PrepareReply(state);
    for (auto _ : state) {
        auto result = plenko::LoadDataList(plenko::btTodo, plenko::today, "");
        if (!result->Success) state.SkipWithError(result->Message.c_str());
        benchmark::DoNotOptimize(result);
    }
}

void BareCurlGet(benchmark::State& state) {
    PrepareReply(state);
    const std::string url = ListUrl();
    for (auto _ : state) {
        std::string body = BareGet(url);
        if (body.empty()) state.SkipWithError("empty reply");
        benchmark::DoNotOptimize(body);
    }
}

void JoinBodyLines(benchmark::State& state) {
    PrepareReply(state);
    const std::string raw = BareGet(ListUrl());
    for (auto _ : state) {
        std::string joined = plenko::JoinLinesCrLf(raw);
        benchmark::DoNotOptimize(joined);
    }
}

void ParseBody(benchmark::State& state) {
    PrepareReply(state);
    const std::string body = plenko::HttpGet(ListUrl());
    for (auto _ : state) {
        plenko::Json reply = plenko::Json::parse(body);
        benchmark::DoNotOptimize(reply);
    }
}

void ParseDataText(benchmark::State& state) {
    PrepareReply(state);
    const std::string data =
        plenko::Json::parse(plenko::HttpGet(ListUrl()))["data"].get<std::string>();
    for (auto _ : state) {
        plenko::Json parsed = plenko::Json::parse(data);
        benchmark::DoNotOptimize(parsed);
    }
}

// Not one of the parts: the reply reading of LoadDataList alone, on a body fetched beforehand.
// It is handed over, as LoadDataList hands over the one it fetched, so each iteration gets a
// copy before the timing resumes, in a buffer that stays with the caller as the fetched one
// does.
void ReadListReply(benchmark::State& state) {
    PrepareReply(state);
    const std::string body = plenko::HttpGet(ListUrl());
    std::string fetched;
    fetched.reserve(body.capacity());  // with the padding HttpGet leaves
    for (auto _ : state) {
        state.PauseTiming();
        fetched.assign(body);
        state.ResumeTiming();
        plenko::TDataResult result;
        result.IsFirstPage = true;
        plenko::ReadListReply(std::move(fetched), result, plenko::PageRecord());
        if (!result.Success) state.SkipWithError(result.Message.c_str());
        benchmark::DoNotOptimize(result);
    }
}

// Not one of the parts either: the client's HttpGet alone, that is the GET and the join.
void HttpGetAlone(benchmark::State& state) {
    PrepareReply(state);
    const std::string url = ListUrl();
    for (auto _ : state) {
        std::string body = plenko::HttpGet(url);
        benchmark::DoNotOptimize(body);
    }
}
const char* const kParts[] = {"BareCurlGet", "JoinBodyLines", "ParseBody", "ParseDataText"};
const int kItemCounts[] = {20, 200, 2000, 20000};

void ItemCounts(benchmark::internal::Benchmark* benchmark) {
    for (const int n : kItemCounts) benchmark->Arg(n);
    benchmark->Unit(benchmark::kMicrosecond);
}

BENCHMARK(HttpGetAlone)->Apply(ItemCounts);
BENCHMARK(LoadDataList)->Apply(ItemCounts);
BENCHMARK(BareCurlGet)->Apply(ItemCounts);
BENCHMARK(JoinBodyLines)->Apply(ItemCounts);
BENCHMARK(ParseBody)->Apply(ItemCounts);
BENCHMARK(ParseDataText)->Apply(ItemCounts);
BENCHMARK(ReadListReply)->Apply(ItemCounts);

// Prints as usual and keeps the real time per iteration of every "Name/N": the median of the
// repetitions when there are some, else the mean over the iterations.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            if (run.run_type == Run::RT_Aggregate) {
                // With repetitions the median stands for them: one repetition slowed by the
                // machine moves it least.
                if (run.aggregate_name == "median")
                    medians[run.run_name.str()] = run.GetAdjustedRealTime() * Scale(run.time_unit);
                continue;
            }
            Sum& sum = sums[run.run_name.str()];
            sum.seconds += run.real_accumulated_time;
            sum.iterations += static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Microseconds(const std::string& name) const {
        if (const auto median = medians.find(name); median != medians.end()) return median->second;
        const auto it = sums.find(name);
        return it == sums.end() ? -1 : it->second.seconds / it->second.iterations * 1e6;
    }

private:
    struct Sum {
        double seconds = 0;
        double iterations = 0;
    };
    static double Scale(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond:
                return 1e-3;
            case benchmark::kMicrosecond:
                return 1;
            case benchmark::kMillisecond:
                return 1e3;
            default:
                return 1e6;
        }
    }
    std::map<std::string, Sum> sums;
    std::map<std::string, double> medians;  // microseconds
};

void PrintRatios(const CollectingReporter& reporter) {
    const auto time = [&](const char* name, int n) {
        return reporter.Microseconds(std::string(name) + "/" + std::to_string(n));
    };
    std::printf("\n%6s %14s %12s %12s %12s %12s %12s %7s\n", "items", "LoadDataList", "curl GET",
                "join lines", "parse body", "parse data", "sum parts", "ratio");
    for (const int n : kItemCounts) {
        const double whole = time("LoadDataList", n);
        double sum = 0;
        double parts[4];
        for (int i = 0; i < 4; ++i) sum += parts[i] = time(kParts[i], n);
        if (whole < 0 || parts[0] < 0 || parts[1] < 0 || parts[2] < 0 || parts[3] < 0) {
            std::printf("%6d   (not measured: filtered out or failed)\n", n);
            continue;
        }
        std::printf("%6d %12.1fus %10.1fus %10.1fus %10.1fus %10.1fus %10.1fus %7.3f\n", n, whole,
                    parts[0], parts[1], parts[2], parts[3], sum, whole / sum);
    }

    // Where the time goes: the client's two halves against the parts they stand for. The
    // reply reading (simdjson, straight into rows) against nlohmann's two parses of the same
    // body is the reading's ratio; LoadDataList against the bare GET is what the client costs
    // on top of the transfer.
    std::printf("\n%6s %12s %14s %12s %14s %10s %14s %10s\n", "items", "HttpGet", "GET + join",
                "read reply", "two parses", "read/2 p.", "LoadDataList", "/bare GET");
    for (const int n : kItemCounts) {
        const double get = time("HttpGetAlone", n);
        const double read = time("ReadListReply", n);
        const double whole = time("LoadDataList", n);
        const double bare = time("BareCurlGet", n);
        const double join = time("JoinBodyLines", n);
        const double parses = time("ParseBody", n) + time("ParseDataText", n);
        if (get < 0 || read < 0 || whole < 0 || bare < 0 || join < 0 || parses < 0) continue;
        std::printf("%6d %10.1fus %12.1fus %10.1fus %12.1fus %10.3f %12.1fus %10.2f\n", n, get,
                    bare + join, read, parses, read / parses, whole, whole / bare);
    }
}

}  // namespace

int main(int argc, char** argv) {
    platform::KeepLoadsMemoryApart();  // as the program starts
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // Signing in saves config.json and makes a key file: keep both out of the caller's folder.
    testsupport::TempDir folder;
    platform::SetSecretKeyFileForTesting(folder.File("secret.key"));
    testsupport::Standin server;
    standin = &server;
    plenko::InitPlenkoAPI();
    plenko::User.Url = server.BaseUrl();
    plenko::User.Account = "demo";
    plenko::User.PassMd5 = plenko::Md5Hex("demo123");
    plenko::HandleResult signIn;
    plenko::SignIn(signIn);
    if (!signIn.Success) {
        std::fprintf(stderr, "sign-in to the stand-in failed:\n%s\n", signIn.Message.c_str());
        return 1;
    }

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    plenko::DestroyPlenkoAPI();
    return 0;
}
