// Reading a JSON member with a default: the member's value when it exists with the expected
// type, otherwise the default. Used for server replies, list items and the settings file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/ApiState.h"

namespace plenko {

// The deepest nesting of arrays and objects that a reply or the settings file may have. The
// parser's copies of members recurse once per level, so deeper text would overflow a thread's
// stack; it is refused before parsing.
constexpr int kMaxJsonDepth = 512;

// True when no array or object of the text lies more than kMaxJsonDepth levels down. A linear
// scan that counts "[" and "{" outside strings; it judges nothing else of the text.
bool JsonDepthWithinLimit(std::string_view text);

// How a JSON number is taken as an integer: rounded to the nearest (halves away from zero) and
// clamped into Int; NaN gives the fallback. One rule for every parser's numbers.
template <typename Int>
Int IntFromUnsigned(uint64_t value);
template <typename Int>
Int IntFromSigned(int64_t value);
template <typename Int>
Int IntFromDouble(double value, Int fallback);

// The text with every number that a 64-bit integer or a double cannot hold written as the
// double it reads as (the nearest one; beyond the largest, the largest with its sign), and
// every other fraction or exponent written out exactly, so that a parser which refuses such
// numbers reads them as nlohmann does. Numbers that break the JSON grammar stay as they are.
// Nothing when the text has no number to rewrite.
std::optional<std::string> WidenNumbers(std::string_view text);

// The text with what cannot be decoded written as U+FFFD, so that one bad title does not cost
// the whole reply: each maximal run of bytes that starts no well-formed UTF-8 sequence, and
// inside strings each \u escape of a surrogate that has no partner. Nothing when the text has
// neither.
std::optional<std::string> ReplaceUndecodable(std::string_view text);

// `object` may be any JSON value; a non-object has no members.
std::string ReadString(const Json& object, const std::string& name, const std::string& fallback);
// A JSON number, rounded to the nearest integer (halves away from zero) and clamped to 32 bits.
int32_t ReadInt(const Json& object, const std::string& name, int32_t fallback);
int64_t ReadInt64(const Json& object, const std::string& name, int64_t fallback);
double ReadDouble(const Json& object, const std::string& name, double fallback);
bool ReadBool(const Json& object, const std::string& name, bool fallback);
// Pointer to the member when it is an object (or an array), else nullptr.
const Json* ReadObject(const Json& object, const std::string& name);
const Json* ReadArray(const Json& object, const std::string& name);

}  // namespace plenko
