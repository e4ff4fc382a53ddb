// Cutting texts from the server to a shown length without splitting a UTF-8 sequence. Bytes
// that are no UTF-8 (a page in another encoding) count one by one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plenko {

// The byte length of the sequence that this lead byte starts; 1 for ASCII and for a byte that
// starts none.
inline size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    return 1;
}

inline bool IsUtf8Continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Byte length of the first maxCharacters characters of text (all of it when shorter). A
// sequence cut short counts its bytes so far as one character, so no character spans more
// than four bytes.
inline size_t Utf8CharactersPrefix(std::string_view text, size_t maxCharacters) {
    // Every character takes at least one byte: a text no longer than that in bytes is kept
    // whole, which spares the walk for nearly every title.
    if (text.size() <= maxCharacters) return text.size();
    size_t at = 0;
    for (size_t count = 0; count < maxCharacters && at < text.size(); ++count) {
        const size_t length = Utf8SequenceLength(static_cast<unsigned char>(text[at]));
        size_t next = at + 1;
        while (next < at + length && next < text.size() &&
               IsUtf8Continuation(static_cast<unsigned char>(text[next])))
            ++next;
        at = next;
    }
    return at;
}

// The largest length up to maxBytes that does not end inside a UTF-8 sequence.
inline size_t Utf8BytesPrefix(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    // Look back over at most three continuation bytes for the lead of the sequence at the cut.
    for (size_t back = 0; back < 4 && back <= maxBytes; ++back) {
        const size_t at = maxBytes - back;
        const auto byte = static_cast<unsigned char>(text[at]);
        if (IsUtf8Continuation(byte)) continue;
        return at + Utf8SequenceLength(byte) > maxBytes ? at : maxBytes;
    }
    return maxBytes;
}

}  // namespace plenko
