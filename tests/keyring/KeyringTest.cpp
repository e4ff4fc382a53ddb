// The password digest in the desktop's keyring: a real gnome-keyring (open, locked, or without a
// login keyring), no keyring at all, and keyrings of our own that are locked, refuse or leave
// their prompt unanswered. Each suite has a
// private session bus to itself (KeyringHost.cpp).
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "api/PlenkoAPIUnit.h"
#include "keyring/GnomeKeyring.h"
#include "keyring/QtSecretKeyring.h"
#include "keyring/SecretServiceDouble.h"
#include "platform/SecretProtection.h"
#include "platform/Trace.h"
#include "strings/StringsUnit.h"
#include "support/CleanState.h"
#include "support/Standin.h"
#include "support/TempDir.h"
#include "worker/TBackgroundWorker.h"

namespace {

using keyringtest::GnomeKeyring;
using keyringtest::SecretServiceDouble;
using plenko::User;

const std::regex kReference("keyring:[0-9a-f]{32}");

class KeyringTest : public ::testing::Test {
protected:
    KeyringTest() {
        plenko::InitPlenkoAPI();
        platform::SetSecretKeyFileForTesting(dir.File("secret.key"));
    }

    static std::string Digest() { return plenko::Md5Hex("demo123"); }

    static void Remember(bool on = true) {
        User.Url = "http://127.0.0.1:9";  // nothing listens: a sign-out ends at once
        User.Account = "demo";
        User.PassMd5 = Digest();
        User.RememberMe = on;
    }

    std::string FileText() const { return testsupport::ReadFile(dir.File("config.json")); }
    std::string StoredDigest() const {
        return nlohmann::json::parse(FileText())["User"]["PassMd5"].get<std::string>();
    }
    bool KeyFileExists() const { return std::filesystem::exists(dir.File("secret.key")); }

    // What the next start finds.
    static std::string DigestAfterRestart() {
        plenko::ResetPlenkoAPIForTesting();
        EXPECT_TRUE(plenko::LoadUserConfig());
        return User.PassMd5;
    }

    // A sign-in as the login window runs it: on a worker, whose completion comes back here.
    static plenko::HandleResult SignInOnWorker(const testsupport::Standin& standin) {
        User.Url = standin.BaseUrl();
        std::optional<plenko::HandleResult> outcome;
        auto* work = new worker::TBackgroundWorker(
            [](std::any&, worker::TRunWorkerCompletedEventArgs& args) {
                plenko::HandleResult result;
                plenko::SignIn(result);
                args.Success = result.Success;
                args.Message = result.Message;
            },
            [&outcome](const worker::TRunWorkerCompletedEventArgs& args) {
                outcome = plenko::HandleResult{args.Success, args.Message};
            },
            true);
        work->RunWorker({});
        EXPECT_TRUE(QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 20000));
        return outcome.value_or(plenko::HandleResult{false, "no completion"});
    }

    testsupport::CleanState clean;
    testsupport::TempDir dir;
};

// --- a real Secret Service -------------------------------------------------------------------

class RealKeyringTest : public KeyringTest {
protected:
    static void SetUpTestSuite() { daemon = new GnomeKeyring; }
    static void TearDownTestSuite() {
        delete daemon;
        daemon = nullptr;
    }
    void SetUp() override { ASSERT_EQ(daemon->LoginItemCount(), 0); }
    void TearDown() override {
        // Leaves the login keyring empty for the next test, whatever the test installed.
        platform::SetSecretKeyring(std::make_shared<keyring::QtSecretKeyring>());
        platform::ForgetSecret(StoredDigestIfAny());
    }
    std::string StoredDigestIfAny() const {
        return std::filesystem::exists(dir.File("config.json")) ? StoredDigest() : "";
    }

    keyring::KeyringInstallation installation;  // as the program installs it
    static GnomeKeyring* daemon;
};

GnomeKeyring* RealKeyringTest::daemon = nullptr;

TEST_F(RealKeyringTest, HoldsTheDigestAndTheFileOnlyItsReference) {
    Remember();
    std::string error;
    ASSERT_TRUE(plenko::SaveUserConfig(&error)) << error;

    const std::string reference = StoredDigest();
    EXPECT_TRUE(std::regex_match(reference, kReference)) << reference;
    EXPECT_EQ(FileText().find(Digest()), std::string::npos);
    EXPECT_FALSE(KeyFileExists());
    EXPECT_EQ(daemon->LoginItemCount(), 1);
    EXPECT_EQ(DigestAfterRestart(), Digest());

    // Saved again, as every sign-in and close does: the same entry, not one more.
    ASSERT_TRUE(plenko::SaveUserConfig(&error)) << error;
    EXPECT_EQ(StoredDigest(), reference);
    EXPECT_EQ(daemon->LoginItemCount(), 1);
}

TEST_F(RealKeyringTest, ReadsBackADigestTheKeyFileProtected) {
    platform::SetSecretKeyring(nullptr);  // saved by a run without a keyring
    Remember();
    ASSERT_TRUE(plenko::SaveUserConfig());
    ASSERT_FALSE(platform::IsKeyringReference(StoredDigest()));
    keyring::KeyringInstallation again;

    EXPECT_EQ(DigestAfterRestart(), Digest());
    // The next save moves it into the keyring.
    ASSERT_TRUE(plenko::SaveUserConfig());
    EXPECT_TRUE(std::regex_match(StoredDigest(), kReference));
    EXPECT_EQ(DigestAfterRestart(), Digest());
}

TEST_F(RealKeyringTest, RememberingOffRemovesTheEntryOnSaveAndOnSignOut) {
    for (const bool signOut : {false, true}) {
        SCOPED_TRACE(signOut ? "sign-out" : "save");
        Remember();
        ASSERT_TRUE(plenko::SaveUserConfig());
        ASSERT_EQ(daemon->LoginItemCount(), 1);

        User.RememberMe = false;
        if (signOut) {
            plenko::HandleResult result;
            plenko::Logout(result);  // no server: signing out goes on regardless
        } else {
            ASSERT_TRUE(plenko::SaveUserConfig());
            EXPECT_EQ(StoredDigest(), "");
        }
        EXPECT_EQ(daemon->LoginItemCount(), 0);
        if (!signOut) continue;
        // A sign-out alone leaves the file as it was: its reference now reads as no digest.
        EXPECT_EQ(DigestAfterRestart(), "");
    }
}

TEST_F(RealKeyringTest, SignInOnTheWorkerSavesIntoTheKeyring) {
    testsupport::Standin standin;
    Remember();
    const plenko::HandleResult result = SignInOnWorker(standin);
    ASSERT_TRUE(result.Success) << result.Message;
    EXPECT_TRUE(std::regex_match(StoredDigest(), kReference));
    EXPECT_EQ(DigestAfterRestart(), Digest());
}

// --- a real Secret Service whose login keyring is locked ----------------------------------------

// As after an automatic or fingerprint login: the keyring runs, its login keyring stays locked,
// and no prompt can open it (none is on the bus).
class LockedKeyringTest : public RealKeyringTest {
protected:
    void TearDown() override {
        daemon->Unlock();
        RealKeyringTest::TearDown();
    }
};

TEST_F(LockedKeyringTest, TheReferenceOutlivesASaveUntilTheDigestIsRead) {
    Remember();
    ASSERT_TRUE(plenko::SaveUserConfig());
    const std::string reference = StoredDigest();
    ASSERT_TRUE(std::regex_match(reference, kReference)) << reference;
    daemon->Lock();

    EXPECT_EQ(DigestAfterRestart(), "");
    EXPECT_TRUE(plenko::SavedDigestLocked());
    // The save at exit keeps what it could not read: no empty digest, no orphaned entry.
    std::string error;
    ASSERT_TRUE(plenko::SaveUserConfig(&error)) << error;
    EXPECT_EQ(StoredDigest(), reference);
    EXPECT_EQ(plenko::ReadSavedDigestAgain(), std::nullopt);
    EXPECT_TRUE(plenko::SavedDigestLocked());

    daemon->Unlock();  // the user answers the desktop's prompt
    EXPECT_EQ(plenko::ReadSavedDigestAgain(), Digest());
    EXPECT_EQ(DigestAfterRestart(), Digest());
    EXPECT_FALSE(plenko::SavedDigestLocked());
    EXPECT_EQ(daemon->LoginItemCount(), 1);
}

// --- a real Secret Service with no login keyring -----------------------------------------------

class NoLoginKeyringTest : public KeyringTest {
protected:
    static void SetUpTestSuite() { daemon = new GnomeKeyring(GnomeKeyring::Login::None); }
    static void TearDownTestSuite() {
        delete daemon;
        daemon = nullptr;
    }
    keyring::KeyringInstallation installation;
    static GnomeKeyring* daemon;
};

GnomeKeyring* NoLoginKeyringTest::daemon = nullptr;

TEST_F(NoLoginKeyringTest, TheKeyFileTakesTheDigestAndTheTraceSaysWhy) {
    testsupport::Standin standin;
    Remember();
    plenko::SetTraceEnabled(true);
    ::testing::internal::CaptureStderr();
    const plenko::HandleResult result = SignInOnWorker(standin);
    const std::string trace = ::testing::internal::GetCapturedStderr();
    plenko::SetTraceEnabled(false);

    ASSERT_TRUE(result.Success) << result.Message;
    const std::string stored = StoredDigest();
    EXPECT_FALSE(platform::IsKeyringReference(stored)) << stored;
    EXPECT_TRUE(KeyFileExists());
    EXPECT_NE(trace.find("ProtectSecret | the key file protects it: keyring: "), std::string::npos)
        << trace;
    EXPECT_EQ(DigestAfterRestart(), Digest());
}

// --- none running ------------------------------------------------------------------------------

class NoKeyringTest : public KeyringTest {
protected:
    keyring::KeyringInstallation installation;
};

TEST_F(NoKeyringTest, TheKeyFileProtectsTheDigest) {
    Remember();
    std::string error;
    ASSERT_TRUE(plenko::SaveUserConfig(&error)) << error;
    const std::string stored = StoredDigest();
    EXPECT_FALSE(platform::IsKeyringReference(stored)) << stored;
    EXPECT_NE(stored, Digest());
    EXPECT_TRUE(KeyFileExists());
    EXPECT_EQ(DigestAfterRestart(), Digest());
}

TEST_F(NoKeyringTest, AReferenceWithoutItsKeyringReadsAsNoDigest) {
    testsupport::WriteFile(dir.File("config.json"),
                           R"({"User": {"Account": "demo", "PassMd5": "keyring:)" +
                               std::string(32, 'a') + R"("}, "LastLoginTime": 45000.5})");
    EXPECT_EQ(DigestAfterRestart(), "");
    EXPECT_EQ(User.Account, "demo");
}

// --- keyrings that will not take the digest ----------------------------------------------------

struct Refusal {
    const char* name;
    SecretServiceDouble::Mode mode;
    QString message;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class RefusingKeyringTest : public KeyringTest, public ::testing::WithParamInterface<Refusal> {
protected:
    keyring::KeyringInstallation installation;
};

// A keyring that answers no keeps nobody out: the key file protects the digest, and the trace
// gives the keyring's reason.
TEST_P(RefusingKeyringTest, SignInGoesOnWithTheKeyFile) {
    SecretServiceDouble service(GetParam().mode);
    testsupport::Standin standin;
    testsupport::WriteFile(dir.File("config.json"),
                           R"({"User": {"Account": "earlier"}, "Extra": 1})");
    Remember();

    plenko::SetTraceEnabled(true);
    ::testing::internal::CaptureStderr();
    const plenko::HandleResult result = SignInOnWorker(standin);
    const std::string trace = ::testing::internal::GetCapturedStderr();
    plenko::SetTraceEnabled(false);
    ASSERT_TRUE(result.Success) << result.Message;
    EXPECT_NE(trace.find(GetParam().message.toStdString()), std::string::npos) << trace;
    const std::string stored = StoredDigest();
    EXPECT_FALSE(platform::IsKeyringReference(stored)) << stored;
    EXPECT_NE(stored, "");
    EXPECT_TRUE(KeyFileExists());
    EXPECT_NE(FileText().find("\"Extra\": 1"), std::string::npos);
    EXPECT_EQ(DigestAfterRestart(), Digest());
}

INSTANTIATE_TEST_SUITE_P(Keyrings, RefusingKeyringTest,
                         ::testing::Values(Refusal{"Locked", SecretServiceDouble::Mode::Locked,
                                                   SecretServiceDouble::kLockedMessage},
                                           Refusal{"Refusing", SecretServiceDouble::Mode::Refusing,
                                                   SecretServiceDouble::kRefusedMessage}),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             return std::string(info.param.name);
                         });

class UnansweredPromptTest : public KeyringTest {};

TEST_F(UnansweredPromptTest, FailsTheSaveWhenTheTimeIsUp) {
    SecretServiceDouble service(SecretServiceDouble::Mode::SilentPrompt);
    platform::SetSecretKeyring(std::make_shared<keyring::QtSecretKeyring>(
        QStringLiteral("plenko-notifier"), std::chrono::milliseconds(1500)));
    Remember();

    const auto start = std::chrono::steady_clock::now();
    std::string error;
    EXPECT_FALSE(plenko::SaveUserConfig(&error));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_NE(error.find("no answer within 1.5 s"), std::string::npos) << error;
    EXPECT_GE(waited, std::chrono::milliseconds(1400));
    EXPECT_LT(waited, std::chrono::seconds(4));
    EXPECT_TRUE(service.Calls().contains("org.freedesktop.Secret.Prompt.Prompt"))
        << service.Calls().join(", ").toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir.File("config.json")));
}

}  // namespace
