/*
 * Checks the typed JSON readers, the two text repairs made on JSON text, and the nesting limit
 * that guards replies and the settings file. The first tests are tables or single objects put
 * straight through one function, where a wrong type or a missing member has to give the caller's
 * default. The depth tests then build text at, just above and far above 512 levels and send it
 * through sign-in, list loading and settings loading. Those share global state such as User, so
 * each round resets it before pointing it at new input. Network work there runs on a thread with a
 * 4 MiB stack, so that recursion over deep input would show.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

#include "api/ApiTestFixture.h"
#include "api/JsonRead.h"
#include "api/ReplyJson.h"
#include "support/LoopbackServer.h"

namespace {

using plenko::btTask;
using plenko::HandleResult;
using plenko::Json;
using plenko::JsonDepthWithinLimit;
using plenko::LoadDataList;
using plenko::LoadUserConfig;
using plenko::Md5Hex;
using plenko::ReadArray;
using plenko::ReadBool;
using plenko::ReadDouble;
using plenko::ReadInt;
using plenko::ReadInt64;
using plenko::ReadObject;
using plenko::ReadSettingText;
using plenko::ReadString;
using plenko::ReplaceUndecodable;
using plenko::ReplyJson;
using plenko::SaveUserConfig;
using plenko::SignIn;
using plenko::TDataResult;
using plenko::today;
using plenko::User;
using plenko::WidenNumbers;

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, and results outside 32 bits stop
// at the nearest bound. A value of another type gives the default, even a string that holds
// digits.
TEST(JsonReadTest, ReadIntRoundsAndClamps) {
    struct Case {
        const char* json;  // the member "v"
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"12", 12},
        {"-7", -7},
        {"2.5", 3},
        {"-2.5", -3},
        {"0.4", 0},
        {"-0.4", 0},
        {"1.6", 2},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483649", -2147483647 - 1},
        {"18446744073709551615", 2147483647},
        {"1e300", 2147483647},
        {"-1e300", -2147483647 - 1},
        {"2147483647.4", 2147483647},
        // Not numbers: the default.
        {"\"12\"", 99},
        {"true", 99},
        {"null", 99},
        {"[1]", 99},
        {"{}", 99},
    };
    // Each literal becomes the member of a small object, so 2.5 is read from {"v":2.5}. Both
    // parsers get the same text, which keeps their readers to one set of expectations.
    for (const auto& c : cases) {
        const std::string text = std::string("{\"v\":") + c.json + "}";
        const Json object = Json::parse(text);
        EXPECT_EQ(ReadInt(object, "v", 99), c.expected) << c.json;
        // Replies are read by simdjson, to the same rule.
        ReplyJson reply;
        // A fatal check, so the reads below run only on a reply that was parsed.
        ASSERT_TRUE(reply.Parse(text)) << c.json;
        EXPECT_EQ(ReadInt(reply.Root(), "v", 99), c.expected) << c.json;
        // Only the row "\"12\"" starts with a quote: there ReadString gives 12 while ReadInt falls
        // back to 99. In the other rows it is ReadString that must fall back.
        EXPECT_EQ(ReadString(reply.Root(), "v", "d"), c.json[0] == '"' ? "12" : "d") << c.json;
    }
}

TEST(JsonReadTest, WidenNumbersRewritesOnlyWhatNo64BitsOrDoubleHold) {
    struct Case {
        std::string text;
        std::optional<std::string> widened;
    };
    // The size of the value decides, not the size of the exponent. 0.001e400 is 1e397, past the
    // largest double, and is held at that double; 1000e-330 is 1e-327, below the smallest one, and
    // becomes zero. With 400 zeros after the point, the digit 1 stands for 1e-401, so times 1e700
    // it is 1e299 and fits. The last row shows that numbers are rewritten even where the document
    // around them is cut short.
    const std::vector<Case> cases = {
        {"[1e400]", "[1.7976931348623157e+308]"},
        {"[-1E+400]", "[-1.7976931348623157e+308]"},
        {"[123456789012345678901234567890]", "[1.2345678901234568e+29]"},
        {"[-9223372036854775809]", "[-9.223372036854776e+18]"},
        {"[18446744073709551616]", "[1.8446744073709552e+19]"},
        {"1" + std::string(400, '0'), "1.7976931348623157e+308"},
        // Fractions and exponents are written out as the doubles they are.
        {"[1e400,2.50,1e-400,-0.0]", "[1.7976931348623157e+308,2.5e+00,0e+00,-0e+00]"},
        {"[0." + std::string(400, '0') + "1e700]", "[1e+299]"},
        {"[0.001e400,1000e-330]", "[1.7976931348623157e+308,0e+00]"},
        {"{\"a\":1e999999999999999999999}", "{\"a\":1.7976931348623157e+308}"},
        {"{\"a\":1e-999999999999999999999}", "{\"a\":0e+00}"},
        // Integers within 64 bits, and all that breaks the grammar, stay as they are.
        {"[18446744073709551615,-9223372036854775808,0,-0]", std::nullopt},
        {"[01e400,1.e400,-e400,1e400.5,+1e400,--1e400]", std::nullopt},
        {"[\"1e400\",\"\\\"1e400\"]", std::nullopt},
        {"{\"1e400\":true}", std::nullopt},
        {"", std::nullopt},
        {"[1e400", "[1.7976931348623157e+308"},
    };
    for (const Case& c : cases) {
        // Comparing optionals tells "nothing to rewrite" (nullopt) from a rewritten text that
        // happens to equal the input.
        const auto widened = WidenNumbers(c.text);
        EXPECT_EQ(widened, c.widened) << c.text.substr(0, 60);
    }
}

// Each maximal run of bytes that begins no well-formed sequence is one U+FFFD, as browsers
// decode; surrogate escapes without a partner inside strings become \ufffd.
TEST(JsonReadTest, ReplaceUndecodableMendsBytesAndLoneSurrogates) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> mended;
    };
    // E6 96 is a valid start of a three-byte character, so both bytes share one replacement. C0
    // can start nothing, and E0 must be followed by A0 to BF, so in C0 AF E0 80 AF every byte is
    // replaced by itself, five in all. A bad byte grows to three, while a lone surrogate escape
    // keeps its six characters. With two high surrogates in a row only the first is alone, as the
    // second pairs with what follows. The first literal is split after \xFF because b is a hex
    // digit and would join the escape.
    const std::vector<Case> cases = {
        {"a stray byte",
         "[\"a\xFF"
         "b\"]",
         "[\"a" + fffd + "b\"]"},
        {"a sequence cut short at the end", "[\"\xE6\x96", "[\"" + fffd},
        {"a sequence cut short by ASCII", "\xE6\x96x", fffd + "x"},
        {"a continuation byte alone", "\x80\x80", fffd + fffd},
        {"an overlong form", "\xC0\xAF\xE0\x80\xAF", fffd + fffd + fffd + fffd + fffd},
        {"a surrogate in UTF-8", "\xED\xA0\x80", fffd + fffd + fffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"a lone high surrogate", R"(["\ud800"])", R"(["\ufffd"])"},
        {"a lone low surrogate", R"(["x\uDC00y"])", R"(["x\ufffdy"])"},
        {"a high one before another escape", R"(["\ud800\u0041"])", R"(["\ufffd\u0041"])"},
        {"two high ones, then their pair", R"(["\ud800\ud83d\ude00"])",
         R"(["\ufffd\ud83d\ude00"])"},
        {"a high one at the end of the text", R"(["\ud800)", R"(["\ufffd)"},
        // What decodes stays, nothing is copied.
        {"characters of every length", "[\"a\xC3\xA9\xE6\x96\xB0\xF0\x9F\x98\x80\"]", std::nullopt},
        {"a pair", R"(["\ud83d\ude00"])", std::nullopt},
        {"an escaped backslash before u", R"(["\\ud800"])", std::nullopt},
        {"an escaped quote", R"(["\"\ud800"])", R"(["\"\ufffd"])"},
        {"no escape outside strings", R"([\ud800])", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        // A nullopt tells the caller to go on using its own text, so an unchanged copy would fail
        // here.
        EXPECT_EQ(ReplaceUndecodable(c.text), c.mended) << c.name;
    }
}

// The same rounding and clamping as for ReadInt, with the 64-bit bounds.
TEST(JsonReadTest, ReadInt64KeepsWideValuesAndClamps) {
    const Json object = Json::parse(
        R"({"big": 9007199254740993, "huge": 18446744073709551615, "neg": -1e30, "f": -2.5})");
    // This is 2^53 + 1, which a double cannot hold. Reading it by way of a double would give
    // 9007199254740992.
    EXPECT_EQ(ReadInt64(object, "big", 0), 9007199254740993LL);
    // 2^64 - 1 parses as an unsigned integer, so a plain cast to int64_t would turn it into -1
    // instead of the maximum.
    EXPECT_EQ(ReadInt64(object, "huge", 0), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ReadInt64(object, "neg", 0), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(ReadInt64(object, "f", 0), -3);
    EXPECT_EQ(ReadInt64(object, "missing", 5), 5);
}

// A value of the wrong type counts like a missing one: the text, number and boolean readers return
// the default, the object and array readers a null pointer.
TEST(JsonReadTest, EachReaderTakesOnlyItsOwnType) {
    const Json object = Json::parse(
        R"({"s": "text", "n": 1.25, "i": 3, "b": true, "o": {"x": 1}, "a": [1], "z": null})");

    EXPECT_EQ(ReadString(object, "s", "d"), "text");
    EXPECT_DOUBLE_EQ(ReadDouble(object, "n", 0), 1.25);
    EXPECT_DOUBLE_EQ(ReadDouble(object, "i", 0), 3.0);
    EXPECT_TRUE(ReadBool(object, "b", false));
    // Fatal, because the next line dereferences the pointer. The same holds for the array below.
    ASSERT_NE(ReadObject(object, "o"), nullptr);
    EXPECT_EQ(ReadObject(object, "o")->at("x"), 1);
    ASSERT_NE(ReadArray(object, "a"), nullptr);
    EXPECT_EQ(ReadArray(object, "a")->size(), 1u);

    for (const char* name : {"n", "i", "b", "o", "a", "z", "missing"})
        EXPECT_EQ(ReadString(object, name, "d"), "d") << name;
    // The integer member "i" is left out of this list because ReadDouble accepts it: 3 reads as
    // 3.0 above.
    for (const char* name : {"s", "b", "o", "a", "z", "missing"})
        EXPECT_DOUBLE_EQ(ReadDouble(object, name, -1), -1) << name;
    // Numbers and texts are not booleans, however truthy they look.
    for (const char* name : {"s", "n", "i", "o", "a", "z", "missing"})
        EXPECT_TRUE(ReadBool(object, name, true)) << name;
    for (const char* name : {"s", "n", "b", "a", "z", "missing"})
        EXPECT_EQ(ReadObject(object, name), nullptr) << name;
    for (const char* name : {"s", "n", "b", "o", "z", "missing"})
        EXPECT_EQ(ReadArray(object, name), nullptr) << name;
}

TEST(JsonReadTest, NonObjectsHaveNoMembers) {
    // The last value is an array holding both an object with a member "v" and the string "v". The
    // readers must not look into its elements, nor throw on null and plain values.
    for (const Json& value :
         {Json(), Json(5), Json("v"), Json(true), Json::parse(R"([{"v": 1}, "v"])")}) {
        EXPECT_EQ(ReadString(value, "v", "d"), "d");
        EXPECT_EQ(ReadInt(value, "v", 7), 7);
        EXPECT_EQ(ReadInt64(value, "v", 8), 8);
        EXPECT_FALSE(ReadBool(value, "v", false));
        EXPECT_EQ(ReadObject(value, "v"), nullptr);
        EXPECT_EQ(ReadArray(value, "v"), nullptr);
    }
}

// ---- Nesting depth of replies and of the settings file ----------------------------------------

constexpr int kDepthLimit = 512;

// A value nested `levels` deep: "[[[...]]]".
std::string NestedArrays(int levels) {
    // levels must not be negative, since the cast would turn it into a huge length. Zero gives an
    // empty string.
    return std::string(static_cast<size_t>(levels), '[') +
           std::string(static_cast<size_t>(levels), ']');
}

// An object whose deepest point lies `depth` levels down (the object itself is level 1), with
// the members `rest` after the deep one: a member added after a deep one is where a parser
// that copies members on growth recurses.
std::string DeepObject(int depth, const std::string& rest) {
    // depth must be at least 2, because with 1 the pad member would have no value and the text
    // would not be JSON. For example, depth 3 with the rest "b":1 gives {"pad":[[]],"b":1}.
    return "{\"pad\":" + NestedArrays(depth - 1) + "," + rest + "}";
}

// Runs `work` on a thread with the stack of the program's worker threads (4 MiB).
void OnWorkerStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    // A failed assertion leaves only this function, not the calling test, which then goes on with
    // work that has not run.
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 4u << 20), 0);
    // A lambda without captures converts to the plain function pointer that pthread_create takes.
    // The work therefore travels through the void pointer, and the body casts it back to its const
    // type.
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&work)),
              0);
    // The attributes matter only while the thread is created, so they can be destroyed while it
    // still runs.
    pthread_attr_destroy(&attributes);
    // The join has to come before the return: the thread uses work through a pointer, and the
    // callers' lambdas capture their locals by reference. It also lets callers read the results
    // without a lock.
    pthread_join(thread, nullptr);
}

TEST(JsonDepthTest, CountsOpenersOutsideStrings) {
    // 600 openers are well past the limit of 512, so a case turns out false as soon as they are
    // counted.
    const std::string many(600, '[');
    struct Case {
        std::string name;
        std::string text;
        bool within;
    };
    const std::vector<Case> cases = {
        {"empty", "", true},
        {"at the limit", NestedArrays(kDepthLimit), true},
        {"one level more", NestedArrays(kDepthLimit + 1), false},
        {"objects and arrays mixed", DeepObject(kDepthLimit, "\"b\":{}"), true},
        {"objects and arrays mixed, one more", DeepObject(kDepthLimit + 1, "\"b\":{}"), false},
        {"siblings do not add up",
         "[" + NestedArrays(kDepthLimit - 1) + "," + NestedArrays(kDepthLimit - 1) + "]", true},
        {"brackets in a string", "[\"" + many + "\"]", true},
        {"escaped quote keeps the string open", "[\"\\\"" + many + "\"]", true},
        {"escaped backslash ends the string", "[\"\\\\\"" + many, false},
        {"unterminated string", "[\"" + many, true},
        {"stray closers do not hide openers", "]]]]" + NestedArrays(kDepthLimit + 1), false},
        {"deep without closers", many, false},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonDepthWithinLimit(c.text), c.within) << c.name;
}

class DeepNestingTest : public apitest::ApiTest {};

// Each case nests one reply to the given depth and keeps the others flat, so a failure can be
// traced to one reader. The depths are the last one accepted, the first one refused, and one far
// beyond.
TEST_F(DeepNestingTest, RepliesDeeperThanTheLimitAreMalformed) {
    const std::string discoveryMembers =
        R"("requestType":"GET","sessionName":"plksid","sessionID":"s1","rand":7)";
    const std::string goodDiscovery = "{" + discoveryMembers + "}";
    const std::string pager = R"("tasks":[],"pager":{"pageID":1,"recTotal":3})";

    struct Case {
        const char* what;
        std::function<std::string(int)> discovery, signIn, list;
    };
    // Wraps a text as a function that ignores the depth. The inner lambda holds its own copy, so
    // it stays valid after the argument is gone.
    const auto fixed = [](std::string text) { return [text](int) { return text; }; };
    // The names steer the checks below: a name starting with "list" expects sign-in to succeed at
    // every depth, and "discovery reply" selects its own error text. In the last case the deep
    // text sits in a string, where its brackets do not count for the outer reply, so the limit
    // must be applied again to the inner text. The list cases sign in with a bare {} as the reply.
    const std::vector<Case> cases = {
        {"discovery reply", [&](int d) { return DeepObject(d, discoveryMembers); },
         fixed(R"({"status":"success"})"), fixed("{}")},
        {"sign-in reply", fixed(goodDiscovery),
         [](int d) { return DeepObject(d, R"("status":"success")"); }, fixed("{}")},
        {"list reply", fixed(goodDiscovery), fixed("{}"),
         [&](int d) { return DeepObject(d, pager); }},
        // The data object sent once more as a string is a document of its own.
        {"list data text", fixed(goodDiscovery), fixed("{}"),
         [&](int d) { return "{\"data\":" + Json(DeepObject(d, pager)).dump() + "}"; }},
    };

    for (const Case& c : cases) {
        for (const int depth : {kDepthLimit, kDepthLimit + 1, 100000}) {
            SCOPED_TRACE(std::string(c.what) + " nested " + std::to_string(depth) + " deep");
            // The handler captures these by reference, so they are declared before the server and
            // outlive it.
            const std::string discovery = c.discovery(depth), signIn = c.signIn(depth),
                              list = c.list(depth);
            testsupport::LoopbackServer server([&](const httplib::Request& req) {
                // The mode parameter marks the discovery request and m=user the sign-in; what
                // remains is the list request.
                if (req.has_param("mode")) return discovery;
                return req.get_param_value("m") == "user" ? signIn : list;
            });
            plenko::ResetPlenkoAPIForTesting();
            plenko::InitPlenkoAPI();
            User.Url = server.BaseUrl();
            User.Account = "demo";
            User.PassMd5 = Md5Hex("demo123");
            const bool withinLimit = depth <= kDepthLimit;

            HandleResult signedIn;
            // With 100000 levels on 4 MiB, a reader that recursed once per level would have about
            // 41 bytes for each call, so it would overflow the stack instead of passing unnoticed.
            OnWorkerStack([&] { SignIn(signedIn); });
            // Searching backwards from position 0 can match only there, which makes this a test
            // for the prefix.
            const bool listCase = std::string(c.what).rfind("list", 0) == 0;
            if (listCase || withinLimit) {
                ASSERT_TRUE(signedIn.Success) << signedIn.Message.substr(0, 300);
            } else {
                EXPECT_FALSE(signedIn.Success);
                // A discovery reply that is too deep is reported as a failure to connect, a
                // sign-in reply that is too deep as a failed login.
                const StringsUnit::TextId expected =
                    std::string(c.what) == "discovery reply"
                        ? StringsUnit::TextId::rserrorcannotconnectplenko
                        : StringsUnit::TextId::rserrorloginfailed;
                // Only the first line is compared, as it carries the translated text.
                EXPECT_EQ(apitest::Lines(signedIn.Message).at(0), StringsUnit::Text(expected));
                // Without a sign-in there is no list to load.
                continue;
            }
            if (!listCase) continue;

            std::unique_ptr<TDataResult> result;
            OnWorkerStack([&] { result = LoadDataList(btTask, today, ""); });
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->Success, withinLimit) << result->Message.substr(0, 300);
            if (withinLimit) {
                // The pager stands behind the deep member, so a total of 3 shows that reading went
                // on past the nesting.
                EXPECT_EQ(result->Pager.RecTotal, 3);
            } else {
                EXPECT_EQ(result->Message,
                          StringsUnit::Text(StringsUnit::TextId::rserrordatareturned));
                EXPECT_EQ(result->Data, nullptr);
            }
        }
    }
}

// A file that is too deep loads as if it were unreadable, and the next save sets it aside as
// config.json.bak before writing a new one. A file at the limit is read and updated in place.
TEST_F(DeepNestingTest, SettingsFileDeeperThanTheLimitIsCorrupt) {
    for (const int depth : {kDepthLimit, kDepthLimit + 1, 100000}) {
        SCOPED_TRACE("settings nested " + std::to_string(depth) + " deep");
        // The round before may have left both files, and an old backup would upset the existence
        // check below. Removing a file that is not there is no error.
        for (const char* name : {"config.json", "config.json.bak"}) std::filesystem::remove(name);
        const std::string text =
            DeepObject(depth, R"("LastLoginTime":1,"User":{"Account":"alice","Lang":"en"})");
        testsupport::WriteFile("config.json", text);
        const bool withinLimit = depth <= kDepthLimit;

        // Read at start on the window thread, as the program does.
        plenko::ResetPlenkoAPIForTesting();
        // User held "bob" from the round before, so an empty account after a failed load also
        // shows that no old value remained.
        EXPECT_EQ(LoadUserConfig(), withinLimit);
        EXPECT_EQ(User.Account, withinLimit ? "alice" : "");
        EXPECT_EQ(ReadSettingText("/User/Account", "none"), withinLimit ? "alice" : "none");

        User.RememberMe = true;
        User.Account = "bob";
        std::string error;
        ASSERT_TRUE(SaveUserConfig(&error)) << error;
        EXPECT_EQ(std::filesystem::exists("config.json.bak"), !withinLimit);
        if (!withinLimit) {
            // A plain truth check, because EXPECT_EQ would print both texts on failure, some
            // 200000 characters each at the largest depth.
            EXPECT_TRUE(testsupport::ReadFile("config.json.bak") == text);
        }
        const Json saved = Json::parse(testsupport::ReadFile("config.json"));
        EXPECT_EQ(saved["User"]["Account"], "bob");
        // "pad" is not a setting of the program. It survives a save when the file could be read,
        // and is gone when the save started afresh.
        EXPECT_EQ(saved.contains("pad"), withinLimit);
    }
}

}  // namespace
