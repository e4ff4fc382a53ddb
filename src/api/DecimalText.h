// Plain decimal text: an optional leading "-" and at least one digit, nothing else, within 32
// bits. Page requests, pager page numbers and integers in the settings file use this form.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace plenko {

inline std::optional<int32_t> ParseDecimalInt32(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const size_t digitsFrom = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (text.size() == digitsFrom) return std::nullopt;
    for (size_t i = digitsFrom; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace plenko
