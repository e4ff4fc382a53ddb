#include "api/JsonRead.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace plenko {
namespace {

const Json* Member(const Json& object, const std::string& name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

template <typename Int>
Int RoundClamped(const Json& value, Int fallback) {
    if (value.is_number_unsigned()) return IntFromUnsigned<Int>(value.get<uint64_t>());
    if (value.is_number_integer()) return IntFromSigned<Int>(value.get<int64_t>());
    if (value.is_number_float()) return IntFromDouble<Int>(value.get<double>(), fallback);
    return fallback;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNumberChar(char c) {
    return IsDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The parts of a number literal; false when it breaks the grammar
// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
struct NumberParts {
    bool negative = false;
    std::string_view integer, fraction, exponent;  // exponent with its sign, if any
    bool hasFraction = false, hasExponent = false;
};

size_t DigitsFrom(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && IsDigit(text[end])) ++end;
    return end;
}

bool SplitNumber(std::string_view text, NumberParts& parts) {
    size_t at = 0;
    parts.negative = !text.empty() && text[0] == '-';
    if (parts.negative) ++at;
    size_t end = DigitsFrom(text, at);
    if (end == at || (text[at] == '0' && end - at > 1)) return false;
    parts.integer = text.substr(at, end - at);
    at = end;
    if (at < text.size() && text[at] == '.') {
        end = DigitsFrom(text, at + 1);
        if (end == at + 1) return false;
        parts.hasFraction = true;
        parts.fraction = text.substr(at + 1, end - at - 1);
        at = end;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t from = at + 1;
        if (from < text.size() && (text[from] == '+' || text[from] == '-')) ++from;
        end = DigitsFrom(text, from);
        if (end == from) return false;
        parts.hasExponent = true;
        parts.exponent = text.substr(at + 1, end - at - 1);
        at = end;
    }
    return at == text.size();
}

// For a literal beyond the range of a double: true when it is too large, false when too small.
bool TooLarge(const NumberParts& parts) {
    // Decimal exponent of the first significant digit, before the literal's own exponent.
    int64_t magnitude = 0;
    const size_t leading = parts.integer.find_first_not_of('0');
    if (leading != std::string_view::npos) {
        magnitude = static_cast<int64_t>(parts.integer.size() - leading) - 1;
    } else {
        const size_t first = parts.fraction.find_first_not_of('0');
        if (first == std::string_view::npos) return false;  // zero is never out of range
        magnitude = -static_cast<int64_t>(first) - 1;
    }
    // Far beyond any double either way once it passes a billion; stop there.
    int64_t exponent = 0;
    const bool negativeExponent = !parts.exponent.empty() && parts.exponent[0] == '-';
    for (const char c : parts.exponent) {
        if (!IsDigit(c)) continue;
        exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
    }
    return magnitude + (negativeExponent ? -exponent : exponent) > 0;
}

// The literal as it is to be written instead, or nothing to keep it.
std::optional<std::string> WideLiteral(std::string_view literal) {
    NumberParts parts;
    if (!SplitNumber(literal, parts)) return std::nullopt;
    const char* first = literal.data();
    const char* last = literal.data() + literal.size();
    if (!parts.hasFraction && !parts.hasExponent) {
        // Integers within 64 bits are held as they are, signed or unsigned.
        int64_t signedValue = 0;
        uint64_t unsignedValue = 0;
        if (parts.negative ? std::from_chars(first, last, signedValue).ec == std::errc()
                           : std::from_chars(first, last, unsignedValue).ec == std::errc())
            return std::nullopt;
    }
    double value = 0;
    const auto read = std::from_chars(first, last, value);
    if (read.ec == std::errc::result_out_of_range) {
        value = TooLarge(parts) ? std::numeric_limits<double>::max() : 0.0;
        if (parts.negative) value = -value;
    } else if (read.ec != std::errc() || read.ptr != last) {
        return std::nullopt;
    }
    // Scientific form, so that the number still reads as a double and never as an integer.
    char text[64];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    return std::string(text, written.ptr);
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of the well-formed UTF-8 sequence that starts at text[at], or 0 when none does;
// then `taken` is the length of the maximal subpart there (at least one byte), which one
// U+FFFD replaces.
size_t WellFormedLength(std::string_view text, size_t at, size_t& taken) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        taken = 1;
        return 0;
    }
    size_t i = 1;
    for (; i < length && at + i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) break;
    }
    if (i == length) return length;
    taken = i;
    return 0;
}

// The code unit of the \uXXXX escape whose backslash is at text[at], or -1 when none is there.
int EscapedUnit(std::string_view text, size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const char c = text[i];
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

}  // namespace

bool JsonDepthWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > kMaxJsonDepth) return false;
                break;
            case ']':
            case '}':
                // A stray closer makes the text malformed anyway; never count below zero, so
                // it cannot hide the openers that follow it.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return true;
}

template <typename Int>
Int IntFromUnsigned(uint64_t value) {
    constexpr Int high = std::numeric_limits<Int>::max();
    return value > static_cast<uint64_t>(high) ? high : static_cast<Int>(value);
}

template <typename Int>
Int IntFromSigned(int64_t value) {
    constexpr Int low = std::numeric_limits<Int>::min();
    constexpr Int high = std::numeric_limits<Int>::max();
    if (value < static_cast<int64_t>(low)) return low;
    if (value > static_cast<int64_t>(high)) return high;
    return static_cast<Int>(value);
}

// Clamping the double first keeps llround inside its defined range.
template <typename Int>
Int IntFromDouble(double value, Int fallback) {
    constexpr Int low = std::numeric_limits<Int>::min();
    constexpr Int high = std::numeric_limits<Int>::max();
    if (std::isnan(value)) return fallback;
    // 2^63 is exactly representable; anything at or above it is out of int64 range.
    if (value <= static_cast<double>(low)) return low;
    if (value >= -static_cast<double>(low)) return high;
    const long long rounded = std::llround(value);
    if (rounded < static_cast<long long>(low)) return low;
    if (rounded > static_cast<long long>(high)) return high;
    return static_cast<Int>(rounded);
}

template int32_t IntFromUnsigned<int32_t>(uint64_t);
template int64_t IntFromUnsigned<int64_t>(uint64_t);
template int32_t IntFromSigned<int32_t>(int64_t);
template int64_t IntFromSigned<int64_t>(int64_t);
template int32_t IntFromDouble<int32_t>(double, int32_t);
template int64_t IntFromDouble<int64_t>(double, int64_t);

std::optional<std::string> WidenNumbers(std::string_view text) {
    std::string wide;
    size_t copied = 0;  // text before this offset is in `wide` already
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        // A whole run of number characters, so that no literal is read from its middle.
        if (!IsNumberChar(c)) continue;
        size_t end = i;
        while (end < text.size() && IsNumberChar(text[end])) ++end;
        if (const auto replaced = WideLiteral(text.substr(i, end - i))) {
            wide.append(text.substr(copied, i - copied));
            wide += *replaced;
            copied = end;
        }
        i = end - 1;
    }
    if (copied == 0) return std::nullopt;
    wide.append(text.substr(copied));
    return wide;
}

std::optional<std::string> ReplaceUndecodable(std::string_view text) {
    std::string out;
    size_t copied = 0;  // text before this offset is in `out` already
    const auto replace = [&](size_t from, size_t to, std::string_view with) {
        out.append(text.substr(copied, from - copied));
        out += with;
        copied = to;
    };
    bool inString = false;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t taken = 0;
            const size_t length = WellFormedLength(text, i, taken);
            if (length == 0) replace(i, i + taken, kReplacement);
            i += length == 0 ? taken : length;
            continue;
        }
        ++i;
        if (c == '"') inString = !inString;
        if (!inString || c != '\\') continue;
        // An escape: the backslash is at i - 1.
        const int unit = EscapedUnit(text, i - 1);
        if (unit < 0) {
            // Another escape; a non-ASCII byte after the backslash still gets its check.
            if (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int next = EscapedUnit(text, i + 5);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                i += 11;  // a pair
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) replace(i - 1, i + 5, "\\ufffd");
        i += 5;
    }
    if (copied == 0) return std::nullopt;
    out.append(text.substr(copied));
    return out;
}

std::string ReadString(const Json& object, const std::string& name, const std::string& fallback) {
    const Json* v = Member(object, name);
    return (v != nullptr && v->is_string()) ? v->get<std::string>() : fallback;
}

int32_t ReadInt(const Json& object, const std::string& name, int32_t fallback) {
    const Json* v = Member(object, name);
    return v != nullptr ? RoundClamped<int32_t>(*v, fallback) : fallback;
}

int64_t ReadInt64(const Json& object, const std::string& name, int64_t fallback) {
    const Json* v = Member(object, name);
    return v != nullptr ? RoundClamped<int64_t>(*v, fallback) : fallback;
}

double ReadDouble(const Json& object, const std::string& name, double fallback) {
    const Json* v = Member(object, name);
    return (v != nullptr && v->is_number()) ? v->get<double>() : fallback;
}

bool ReadBool(const Json& object, const std::string& name, bool fallback) {
    const Json* v = Member(object, name);
    return (v != nullptr && v->is_boolean()) ? v->get<bool>() : fallback;
}

const Json* ReadObject(const Json& object, const std::string& name) {
    const Json* v = Member(object, name);
    return (v != nullptr && v->is_object()) ? v : nullptr;
}

const Json* ReadArray(const Json& object, const std::string& name) {
    const Json* v = Member(object, name);
    return (v != nullptr && v->is_array()) ? v : nullptr;
}

}  // namespace plenko
