#include <gtest/gtest.h>

#include <limits>

#include "api/JsonRead.h"

namespace plenko {
namespace {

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
    for (const auto& c : cases) {
        const Json object = Json::parse(std::string("{\"v\":") + c.json + "}");
        EXPECT_EQ(ReadInt(object, "v", 99), c.expected) << c.json;
    }
}

TEST(JsonReadTest, ReadInt64KeepsWideValuesAndClamps) {
    const Json object = Json::parse(
        R"({"big": 9007199254740993, "huge": 18446744073709551615, "neg": -1e30, "f": -2.5})");
    EXPECT_EQ(ReadInt64(object, "big", 0), 9007199254740993LL);
    EXPECT_EQ(ReadInt64(object, "huge", 0), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ReadInt64(object, "neg", 0), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(ReadInt64(object, "f", 0), -3);
    EXPECT_EQ(ReadInt64(object, "missing", 5), 5);
}

TEST(JsonReadTest, EachReaderTakesOnlyItsOwnType) {
    const Json object = Json::parse(
        R"({"s": "text", "n": 1.25, "i": 3, "b": true, "o": {"x": 1}, "a": [1], "z": null})");

    EXPECT_EQ(ReadString(object, "s", "d"), "text");
    EXPECT_DOUBLE_EQ(ReadDouble(object, "n", 0), 1.25);
    EXPECT_DOUBLE_EQ(ReadDouble(object, "i", 0), 3.0);
    EXPECT_TRUE(ReadBool(object, "b", false));
    ASSERT_NE(ReadObject(object, "o"), nullptr);
    EXPECT_EQ(ReadObject(object, "o")->at("x"), 1);
    ASSERT_NE(ReadArray(object, "a"), nullptr);
    EXPECT_EQ(ReadArray(object, "a")->size(), 1u);

    for (const char* name : {"n", "i", "b", "o", "a", "z", "missing"})
        EXPECT_EQ(ReadString(object, name, "d"), "d") << name;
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

}  // namespace
}  // namespace plenko
