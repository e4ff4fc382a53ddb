#include "JsonRead.h"

#include <cmath>
#include <limits>

namespace plenko {
namespace {

const Json* Member(const Json& object, const std::string& name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// Rounds a JSON number to the nearest integer (halves away from zero) and clamps it into
// [low, high]. Clamping the double first keeps llround inside its defined range.
template <typename Int>
Int RoundClamped(const Json& value, Int fallback) {
    constexpr Int low = std::numeric_limits<Int>::min();
    constexpr Int high = std::numeric_limits<Int>::max();
    if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        return v > static_cast<uint64_t>(high) ? high : static_cast<Int>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<int64_t>();
        if (v < static_cast<int64_t>(low)) return low;
        if (v > static_cast<int64_t>(high)) return high;
        return static_cast<Int>(v);
    }
    if (value.is_number_float()) {
        const double v = value.get<double>();
        if (std::isnan(v)) return fallback;
        // 2^63 is exactly representable; anything at or above it is out of int64 range.
        if (v <= static_cast<double>(low)) return low;
        if (v >= -static_cast<double>(low)) return high;
        const long long rounded = std::llround(v);
        if (rounded < static_cast<long long>(low)) return low;
        if (rounded > static_cast<long long>(high)) return high;
        return static_cast<Int>(rounded);
    }
    return fallback;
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
