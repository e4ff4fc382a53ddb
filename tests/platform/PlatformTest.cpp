/*
 * Exercises sealed secrets, atomic saves, the wall and monotonic clocks, the wait after a failure
 * and the opening of links. The key file, write fault, clocks and link hook are settings of the
 * whole process, so a test that replaces one affects whatever runs after it. The clock and link
 * tests put theirs back with nullptr, while the two file fixtures hold a CleanState beside a
 * temporary folder. Times are counted in days, so shorter spans are built from platform::kSecond.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/RetryWait.h"
#include "platform/SecretProtection.h"
#include "support/CleanState.h"
#include "support/TempDir.h"

namespace {

using testsupport::ReadFile;

// A failed stat gives 0, so a missing file fails a comparison with 0600 or 0700 instead of
// stopping the test. The mask drops the file type bits.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// Hidden files are listed too, so a leftover temporary file shows up. The order of a
// directory_iterator is unspecified, hence the sort.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SecretTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so KeyFile() can already use dir. The folder
    // keys/plenko is not made here: the first ProtectSecret has to create it.
    SecretTest() { platform::SetSecretKeyFileForTesting(KeyFile()); }
    std::string KeyFile() const { return dir.File("keys/plenko/secret.key"); }

    testsupport::CleanState clean;
    testsupport::TempDir dir{false};
};

TEST_F(SecretTest, RoundTripWithAKeyOnlyTheUserCanRead) {
    // The explicit length carries the zero byte into the secret; built from the bare literal, the
    // string would end before it.
    for (const std::string& secret : {std::string("0123456789abcdef0123456789abcdef"),
                                      std::string(), std::string("密码 with \0 byte", 17)}) {
        const std::string sealed = platform::ProtectSecret(secret).value();
        ASSERT_GE(sealed.size(), 40u);  // base64 of nonce and tag at least
        EXPECT_EQ(sealed.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        // Sealing the same secret twice must give different text, while either text would open to
        // the same secret.
        EXPECT_NE(platform::ProtectSecret(secret), sealed) << "nonce reused";
        EXPECT_EQ(platform::UnprotectSecret(sealed), secret);
    }
    EXPECT_EQ(ModeOf(KeyFile()), 0600u);
    EXPECT_EQ(ModeOf(dir.File("keys/plenko")), 0700u);
    EXPECT_EQ(std::filesystem::file_size(KeyFile()), 32u);
    EXPECT_EQ(Names(dir.File("keys/plenko")), std::vector<std::string>{"secret.key"});
}

TEST_F(SecretTest, ValuesThatAreNotOursReadAsNothing) {
    const std::string sealed = platform::ProtectSecret("0123456789abcdef0123456789abcdef").value();
    std::string flipped = sealed;
    // Swapping in a different letter of the base64 alphabet keeps the text decodable, so the
    // refusal has to come from the check of the content. Character 20 starts at bit 120, which is
    // byte 15 of the decoded value.
    flipped[20] = flipped[20] == 'A' ? 'B' : 'A';
    // Cutting or adding four characters moves the length by one whole base64 group. The unsealed
    // secret near the end is itself well-formed base64, of 24 bytes, so its alphabet alone does
    // not rule it out.
    const std::vector<std::string> bad = {
        flipped,
        sealed.substr(0, sealed.size() - 4),
        sealed + "AAAA",
        "QUJDREVGR0hJSg==",  // ten bytes: shorter than nonce and tag
        " " + sealed.substr(1),
        "%%%%",
        "",
        "0123456789abcdef0123456789abcdef",
    };
    for (const std::string& value : bad) EXPECT_EQ(platform::UnprotectSecret(value), std::nullopt);

    // The same value under another key, or with the key gone.
    platform::SetSecretKeyFileForTesting(dir.File("other.key"));
    // Sealing something makes the key in other.key, so the next refusal comes from a wrong key and
    // not from a missing one.
    ASSERT_TRUE(platform::ProtectSecret("x").has_value());
    EXPECT_EQ(platform::UnprotectSecret(sealed), std::nullopt);
    platform::SetSecretKeyFileForTesting(KeyFile());
    // The key is removed after the switch back to it, so a copy remembered from the earlier calls
    // must not open the value either.
    std::filesystem::remove(KeyFile());
    EXPECT_EQ(platform::UnprotectSecret(sealed), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(KeyFile())) << "reading must not make a new key";
}

class AtomicFileTest : public ::testing::Test {
protected:
    testsupport::CleanState clean;
    testsupport::TempDir dir{false};
};

// The new file gets 0600 even though the old one was 0644: the mode is not taken over from the
// file being replaced.
TEST_F(AtomicFileTest, ReplacesTheFileWithModeUserOnly) {
    const std::string path = dir.File("settings.json");
    testsupport::WriteFile(path, "old");
    ::chmod(path.c_str(), 0644);
    std::string error;
    ASSERT_TRUE(platform::WriteFileAtomically(path, "new content", &error)) << error;
    EXPECT_EQ(ReadFile(path), "new content");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"settings.json"});
}

TEST_F(AtomicFileTest, FailureLeavesTheOldFileAndNoLeftovers) {
    const std::string path = dir.File("settings.json");
    testsupport::WriteFile(path, "old");
    std::string seenPath;
    // A non-empty answer from the hook fails the save and becomes the error text word for word.
    // The hook is given the path the caller asked for, not a temporary name. It refers to the
    // local seenPath, so it must be replaced before the test ends.
    platform::SetWriteFaultForTesting([&](const std::string& p) {
        seenPath = p;
        return std::string("fault: disk full");
    });
    std::string error;
    EXPECT_FALSE(platform::WriteFileAtomically(path, "new", &error));
    EXPECT_EQ(error, "fault: disk full");
    EXPECT_EQ(seenPath, path);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"settings.json"});

    // A fault hook that answers "" lets the save through.
    platform::SetWriteFaultForTesting([](const std::string&) { return std::string(); });
    EXPECT_TRUE(platform::WriteFileAtomically(path, "new", &error));
    EXPECT_EQ(ReadFile(path), "new");
}

// A save does not create missing folders, unlike the sealing of a secret, which makes the key's
// folder.
TEST_F(AtomicFileTest, MissingFolderIsReportedWithTheOperation) {
    std::string error;
    EXPECT_FALSE(platform::WriteFileAtomically(dir.File("no/such/file"), "x", &error));
    EXPECT_NE(error.find("create temporary file"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST(ClockTest, NowIsTheLocalDayCountSince1899) {
    using namespace std::chrono;
    const double now = platform::Now();
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const auto date = year{local.tm_year + 1900} / month(local.tm_mon + 1) / day(local.tm_mday);
    // Day 0 is 1899-12-30, so 2025-10-26 is day 45956 and noon adds 0.5.
    const double days = (sys_days{date} - sys_days{year{1899} / December / 30}).count();
    const double secondOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    // Within two seconds of the date and time of day read independently.
    EXPECT_NEAR(now, days + secondOfDay / 86400.0, 2 * platform::kSecond);

    platform::SetClockForTesting([] { return 12.5; });
    EXPECT_EQ(platform::Now(), 12.5);
    platform::SetClockForTesting(nullptr);
    EXPECT_NEAR(platform::Now(), now, 60 * platform::kSecond);
}

// The wall clock follows the zone's rules: at the end of summer time its day count goes back an
// hour, which is why nothing measures an age on it.
TEST(ClockTest, WallClockGoesBackAtTheEndOfSummerTime) {
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards saved only tells
    // whether TZ was set at all, which keeps an empty TZ apart from an unset one.
    const std::string before = saved ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    // localtime_r need not notice a changed TZ by itself, so tzset follows the change here and the
    // restoring below.
    tzset();
    // 2025-10-26 01:00 UTC: 03:00 summer time becomes 02:00 winter time.
    const std::time_t change = 1761440400;
    // One second before the change the clock shows 02:59:59, and the fraction makes it 02:59:59.5,
    // or 10799.5 seconds into the day. Half a second later it shows 02:00:00, or 7200 seconds.
    const double lastSummer = platform::LocalDayCount(change - 1, 0.5);
    const double firstWinter = platform::LocalDayCount(change, 0.0);
    if (saved) {
        setenv("TZ", before.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    // The tolerance of 1e-9 days is under a tenth of a millisecond, so a dropped fraction would
    // fail.
    EXPECT_NEAR(lastSummer, 45956.0 + (3 * 3600 - 0.5) / 86400.0, 1e-9);
    EXPECT_NEAR(firstWinter, 45956.0 + 2.0 / 24, 1e-9);
}

TEST(ClockTest, MonotonicClockRunsOnAndCanBeReplaced) {
    const double first = platform::MonotonicNow();
    EXPECT_GT(first, 0.0);
    // Two quick readings may be equal, so only a step backwards is an error.
    EXPECT_GE(platform::MonotonicNow(), first);
    platform::SetMonotonicClockForTesting([] { return 7.25; });
    EXPECT_EQ(platform::MonotonicNow(), 7.25);
    platform::SetMonotonicClockForTesting(nullptr);
    EXPECT_GE(platform::MonotonicNow(), first);
}

// The wait runs from the failure by the monotonic clock: over at its last millisecond, gone at
// a reset, and a failure after the reset waits the first wait again.
TEST(RetryWaitTest, WaitsFromTheFailureUntilItsEndOrAReset) {
    platform::SeedBackoffSpreadForTesting(5);
    platform::RetryWait wait;
    const double ms = platform::kSecond / 1000;
    double now = 100.0;
    EXPECT_FALSE(wait.Waiting(now));
    // Each failure comes exactly when the previous wait ends. Running out a wait does not restart
    // the doubling: the bases are 2, 4 and 8 seconds, so the third wait is at least 8000 ms.
    for (int failure = 1; failure <= 3; ++failure) {
        SCOPED_TRACE(failure);
        wait.Failed(now);
        const int64_t length = wait.LastWaitMs();
        EXPECT_EQ(wait.WaitLeftMs(now), length);
        // The end is exclusive: a wait of 2100 ms still holds at 2099 and is over at 2100.
        EXPECT_TRUE(wait.Waiting(now + (length - 1) * ms));
        EXPECT_FALSE(wait.Waiting(now + length * ms));
        now += length * ms;
    }
    EXPECT_GE(wait.LastWaitMs(), 8000);
    wait.Failed(now);
    wait.Reset();
    EXPECT_FALSE(wait.Waiting(now));
    wait.Failed(now);
    // Without the reset this fifth failure would wait far longer; the first wait is 2000 ms plus
    // at most a fifth, so 2400.
    EXPECT_LE(wait.LastWaitMs(), 2400);
}

TEST(BrowserTest, OpensThroughTheInstalledHook) {
    EXPECT_FALSE(platform::OpenUrl("http://example.org"));
    std::string seen;
    platform::SetOpenUrlHook([&](const std::string& url) {
        seen = url;
        return true;
    });
    EXPECT_TRUE(platform::OpenUrl("http://example.org/a?b=c"));
    EXPECT_EQ(seen, "http://example.org/a?b=c");
    // The hook refers to the local seen and must not outlive it.
    platform::SetOpenUrlHook(nullptr);
    EXPECT_FALSE(platform::OpenUrl("http://example.org"));
}

}  // namespace
