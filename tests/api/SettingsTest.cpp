/*
 * Checks how the global User is written to config.json and read back. Most tests fill User, save
 * it, and then either read the file directly or reset the state and load it again, so that the
 * values seen can only come from disk. The password digest is stored in a protected form that
 * depends on a separate key file, and several tests swap or spoil that key between steps. The
 * failure tests hold to one rule: a save that cannot finish leaves the earlier file byte for byte
 * as it was and no temporary files beside it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "api/ApiTestFixture.h"

namespace {

using plenko::Json;
using plenko::User;
using testsupport::ReadFile;
using testsupport::WriteFile;

class SettingsTest : public apitest::ApiTest {
protected:
    // Gives every setting a value different from what a load without a file leaves, so a member
    // lost on the way shows up. With remember false the same values must be cleared by the save.
    void FillUser(bool remember) {
        User.Url = "http://plenko.example";
        User.Account = "alice";
        User.PassMd5 = plenko::Md5Hex("secret");
        User.Role = "dev";
        User.AutoSignIn = true;
        User.RememberMe = remember;
        User.Lang = "en";
        User.CloseOption = 2;
    }
    static void Save() {
        std::string error;
        // A fatal assertion only returns from Save: the calling test is marked as failed but goes
        // on.
        ASSERT_TRUE(plenko::SaveUserConfig(&error)) << error;
    }
};

TEST_F(SettingsTest, RememberedSignInComesBack) {
    FillUser(true);
    Save();
    const std::string text = ReadFile("config.json");
    EXPECT_EQ(text.find(plenko::Md5Hex("secret")), std::string::npos) << "digest stored in clear";

    // Forgets the values in memory; without this the checks below would pass even if nothing had
    // been loaded.
    plenko::ResetPlenkoAPIForTesting();
    ASSERT_TRUE(plenko::LoadUserConfig());
    EXPECT_EQ(User.Url, "http://plenko.example");
    EXPECT_EQ(User.Account, "alice");
    EXPECT_EQ(User.PassMd5, plenko::Md5Hex("secret"));
    EXPECT_EQ(User.Role, "dev");
    EXPECT_TRUE(User.AutoSignIn);
    EXPECT_TRUE(User.RememberMe);
    EXPECT_EQ(User.Lang, "en");
    EXPECT_EQ(User.CloseOption, 2);
}

TEST_F(SettingsTest, RememberingOffClearsEverythingOfTheUser) {
    FillUser(false);
    Save();
    const Json file = Json::parse(ReadFile("config.json"));
    EXPECT_EQ(file["User"], Json::parse(R"({"Account":"","Url":"","PassMd5":"","Role":"",
                                            "AutoSignIn":false,"Lang":""})"));
    // 0 and 0.0 compare equal, so the kind is checked apart from the value.
    EXPECT_TRUE(file["LastLoginTime"].is_number_integer());
    EXPECT_EQ(file["LastLoginTime"], 0);
    EXPECT_EQ(file["CloseOption"], -1);

    plenko::ResetPlenkoAPIForTesting();
    // The saved LastLoginTime of 0 is what makes the load report that no sign-in is remembered.
    EXPECT_FALSE(plenko::LoadUserConfig());
    EXPECT_EQ(User.CloseOption, -1);
    EXPECT_EQ(User.Account, "");
    EXPECT_EQ(User.Lang, "");
    EXPECT_FALSE(User.RememberMe);
}

TEST_F(SettingsTest, FirstWriteHasTheFixedOrder) {
    // A fixed clock makes LastLoginTime predictable, which the exact comparison of the file needs.
    platform::SetClockForTesting([] { return 45000.25; });
    FillUser(true);
    User.PassMd5.clear();  // keeps the random protected form out of the text
    Save();
    // Compared as text, not as JSON, so the two-space indent, the member order and the final
    // newline are all part of the expectation.
    EXPECT_EQ(ReadFile("config.json"), R"({
  "User": {
    "Account": "alice",
    "Url": "http://plenko.example",
    "PassMd5": "",
    "Role": "dev",
    "AutoSignIn": true,
    "Lang": "en"
  },
  "LastLoginTime": 45000.25,
  "CloseOption": 2
}
)");
}

// LastLoginTime decides whether a remembered sign-in is found. 0.4 does not count and 0.6 does, as
// rounding to 0 and 1 would give; the text "12" converts, while "soon", true and -5 do not count.
// Only when one is found are the user's members taken, with zh_cn as the language if none is
// given. CloseOption is read either way, as the case with "soon" and 2 shows.
TEST_F(SettingsTest, ReadingTakesDefaultsAndConversions) {
    struct Case {
        std::string file;
        bool found;
        bool autoSignIn;
        std::string lang;
        int32_t closeOption;
    };
    const std::vector<Case> cases = {
        {"", false, false, "", -1},  // no file
        {R"({"LastLoginTime":0.4,"User":{"Lang":"en"}})", false, false, "", -1},
        {R"({"LastLoginTime":0.6,"User":{}})", true, false, "zh_cn", -1},
        {R"({"LastLoginTime":"12","CloseOption":1,"User":{"Lang":"zh_tw"}})", true, false, "zh_tw",
         1},
        {R"({"LastLoginTime":"soon","CloseOption":2})", false, false, "", 2},
        {R"({"LastLoginTime":true})", false, false, "", -1},
        {R"({"LastLoginTime":-5})", false, false, "", -1},
        {R"({"LastLoginTime":45000.7,"CloseOption":"1"})", true, false, "zh_cn", 1},
        {R"({"LastLoginTime":1,"User":{"AutoSignIn":"true"}})", true, true, "zh_cn", -1},
        {R"({"LastLoginTime":1,"User":{"AutoSignIn":"1"}})", true, true, "zh_cn", -1},
        {R"({"LastLoginTime":1,"User":{"AutoSignIn":1}})", true, true, "zh_cn", -1},
        {R"({"LastLoginTime":1,"User":{"AutoSignIn":"yes"}})", true, false, "zh_cn", -1},
        {R"({"LastLoginTime":1,"User":{"AutoSignIn":true}})", true, true, "zh_cn", -1},
        {R"({"LastLoginTime":1,"User":"alice"})", true, false, "zh_cn", -1},
        {"{broken", false, false, "", -1},
        {"[1,2]", false, false, "", -1},
    };
    for (const Case& c : cases) {
        // The state and the file of the previous case both have to go, or the case without a file
        // would load the one before it.
        plenko::ResetPlenkoAPIForTesting();
        std::filesystem::remove("config.json");
        if (!c.file.empty()) WriteFile("config.json", c.file);
        EXPECT_EQ(plenko::LoadUserConfig(), c.found) << c.file;
        // The file has no member for RememberMe; it follows from whether a sign-in was found.
        EXPECT_EQ(User.RememberMe, c.found) << c.file;
        EXPECT_EQ(User.AutoSignIn, c.autoSignIn) << c.file;
        EXPECT_EQ(User.Lang, c.lang) << c.file;
        EXPECT_EQ(User.CloseOption, c.closeOption) << c.file;
    }
}

// A save updates the existing file instead of replacing it. Known members keep their position,
// those not yet present are added at the end of their object, and members the program does not
// know survive: CloseOption lands after Tail, and Url after Theme.
TEST_F(SettingsTest, UnknownMembersStayInPlace) {
    WriteFile("config.json", R"({"Extra":{"a":1},"User":{"Account":"old","Theme":"dark"},
                                 "LastLoginTime":1,"Tail":[1]})");
    FillUser(true);
    Save();
    const Json file = Json::parse(ReadFile("config.json"));
    std::vector<std::string> top, user;
    // Json keeps members in the order of the text, so these lists show the order in the file.
    for (const auto& [key, value] : file.items()) top.push_back(key);
    for (const auto& [key, value] : file["User"].items()) user.push_back(key);
    EXPECT_EQ(top,
              (std::vector<std::string>{"Extra", "User", "LastLoginTime", "Tail", "CloseOption"}));
    EXPECT_EQ(user, (std::vector<std::string>{"Account", "Theme", "Url", "PassMd5", "Role",
                                              "AutoSignIn", "Lang"}));
    EXPECT_EQ(file["Extra"], Json::parse(R"({"a":1})"));
    EXPECT_EQ(file["User"]["Theme"], "dark");
    EXPECT_EQ(file["User"]["Account"], "alice");
}

// A digest that cannot be recovered must not spoil the rest: the load still succeeds with the
// account in place, and only PassMd5 comes back empty. A plain digest from an older file is taken
// as it is.
TEST_F(SettingsTest, DigestForms) {
    const std::string digest = plenko::Md5Hex("secret");
    std::filesystem::create_directory("other");
    struct Case {
        std::string name;
        std::string stored;  // empty: save it protected with the current key
        std::string keyFileAtLoad;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"legacy plain digest", digest, "secret.key", digest},
        {"protected with our key", "", "secret.key", digest},
        {"protected, key gone", "", "other/missing.key", ""},
        {"protected, another key", "", "other/secret.key", ""},
        {"garbage", "not-a-protected-value", "secret.key", ""},
    };
    // A second key, made by protecting something with it.
    platform::SetSecretKeyFileForTesting(dir.File("other/secret.key"));
    // Protecting a value creates the key file if there is none, which gives the "another key" case
    // a valid key that differs from the first.
    ASSERT_TRUE(platform::ProtectSecret("x").has_value());

    for (const Case& c : cases) {
        // Every case saves with the first key; the switch to the case's own key file comes after
        // the save and before the load.
        platform::SetSecretKeyFileForTesting(dir.File("secret.key"));
        FillUser(true);
        Save();
        // Puts the case's text in place of the protected digest and leaves the other members as
        // saved.
        if (!c.stored.empty()) {
            Json file = Json::parse(ReadFile("config.json"));
            file["User"]["PassMd5"] = c.stored;
            WriteFile("config.json", file.dump());
        }
        platform::SetSecretKeyFileForTesting(dir.File(c.keyFileAtLoad));
        plenko::ResetPlenkoAPIForTesting();
        EXPECT_TRUE(plenko::LoadUserConfig()) << c.name;
        EXPECT_EQ(User.PassMd5, c.expected) << c.name;
        EXPECT_EQ(User.Account, "alice") << c.name;
    }
}

TEST_F(SettingsTest, FailedWriteKeepsTheOldFile) {
    const std::string before = R"({"LastLoginTime":1,"User":{"Account":"old"}})";
    WriteFile("config.json", before);
    platform::SetWriteFaultForTesting([](const std::string&) { return "injected: no space"; });
    FillUser(true);
    std::string error;
    EXPECT_FALSE(plenko::SaveUserConfig(&error));
    EXPECT_EQ(error, "injected: no space");
    EXPECT_EQ(ReadFile("config.json"), before);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        left.push_back(entry.path().filename().string());
    // Directory iteration has no defined order.
    std::sort(left.begin(), left.end());
    // A temporary file left by the failed write would appear here as an extra name.
    EXPECT_EQ(left, (std::vector<std::string>{"config.json", "secret.key"}));
}

TEST_F(SettingsTest, CorruptFileIsSetAsideUnderTheFirstFreeName) {
    WriteFile("config.json.bak", "an older copy");
    WriteFile("config.json.bak.2", "another older copy");
    struct Case {
        std::string corrupt;
        std::string asideAs;
    };
    const std::vector<Case> cases = {
        {"{\"User\": {\"Account\": \"al", "config.json.bak.1"},
        {"[\"not an object\"]", "config.json.bak.3"},
    };
    for (const Case& c : cases) {
        WriteFile("config.json", c.corrupt);
        FillUser(true);
        Save();
        EXPECT_EQ(ReadFile(c.asideAs), c.corrupt);
        const Json file = Json::parse(ReadFile("config.json"));
        EXPECT_EQ(file["User"]["Account"], "alice");
    }
    EXPECT_EQ(ReadFile("config.json.bak"), "an older copy");
    EXPECT_EQ(ReadFile("config.json.bak.2"), "another older copy");
}

// A digest that cannot be protected must not be saved as an empty one: the next start would
// sign in with it and fail every time.
TEST_F(SettingsTest, UnprotectableDigestFailsTheSaveAndKeepsTheOldFile) {
    const std::string before = R"({"LastLoginTime":1,"User":{"Account":"old","PassMd5":")" +
                               plenko::Md5Hex("old") + R"("}})";
    // Each arrange step makes the key file at keyFile impossible to read or create in a different
    // way.
    struct Case {
        std::string name;
        std::string keyFile;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"key file of the wrong size", "short/secret.key",
         [&] {
             std::filesystem::create_directory("short");
             WriteFile("short/secret.key", "too short for a key");
         }},
        {"key folder blocked by a file", "blocked/secret.key",
         [&] { WriteFile("blocked", "a file where the folder should be"); }},
        {"key file is a folder", "folder.key",
         [] { std::filesystem::create_directory("folder.key"); }},
    };
    for (const Case& c : cases) {
        c.arrange();
        platform::SetSecretKeyFileForTesting(dir.File(c.keyFile));
        // Also turns remembering on again, which the end of the previous case switched off.
        FillUser(true);
        std::string error;
        // A corrupt file is not set aside either when the save cannot happen.
        for (const std::string& old : {before, std::string("{corrupt")}) {
            WriteFile("config.json", old);
            EXPECT_FALSE(plenko::SaveUserConfig(&error)) << c.name;
            // The message has to name the path at fault, compared up to the first folder:
            // "short/secret.key" is cut to "short", while "folder.key" has no slash and is used
            // whole.
            EXPECT_NE(error.find(dir.File(c.keyFile.substr(0, c.keyFile.find('/')))),
                      std::string::npos)
                << c.name << ": " << error;
            EXPECT_EQ(ReadFile("config.json"), old) << c.name;
            EXPECT_FALSE(std::filesystem::exists("config.json.bak")) << c.name;
        }
        // Searches the subfolders as well, since the key files of two cases lie in one; neither a
        // half-written settings file nor a half-written key may remain.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.starts_with(".config.json.") || name.starts_with("secret.key."))
                << c.name << ": left behind " << name;
        }

        // Without remembering there is no digest to protect: that save goes through.
        User.RememberMe = false;
        EXPECT_TRUE(plenko::SaveUserConfig(&error)) << c.name << ": " << error;
        // The last text written above was the corrupt one, so this first successful save is the
        // one that moves it aside.
        EXPECT_EQ(ReadFile("config.json.bak"), "{corrupt") << c.name;
        // The next case expects no .bak file while its saves fail, and expects that name to be
        // free afterwards.
        std::filesystem::remove("config.json.bak");
    }
}

TEST_F(SettingsTest, FileIsTheUsersAlone) {
    FillUser(true);
    Save();
    struct stat info {};
    ASSERT_EQ(::stat("config.json", &info), 0);
    // The mask drops the file type bits from st_mode. What remains is read and write for the owner
    // and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The path steps through nested members, and only a string at its end is returned. The fallback is
// used for a missing file, a missing member, the number under Help, and a path that tries to go
// below the string at Top.
TEST_F(SettingsTest, SettingTextsByPath) {
    EXPECT_EQ(plenko::ReadSettingText("/Links/Website", "fallback"), "fallback");  // no file
    WriteFile("config.json", R"({"Links":{"Website":"https://example.org","Help":3},"Top":"t"})");
    EXPECT_EQ(plenko::ReadSettingText("/Links/Website", "fallback"), "https://example.org");
    EXPECT_EQ(plenko::ReadSettingText("/Links/Help", "fallback"), "fallback");
    EXPECT_EQ(plenko::ReadSettingText("/Links/Missing", "fallback"), "fallback");
    EXPECT_EQ(plenko::ReadSettingText("/Top", "fallback"), "t");
    EXPECT_EQ(plenko::ReadSettingText("/Top/Deeper", "fallback"), "fallback");
}

}  // namespace
