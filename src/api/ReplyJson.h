// Reading the server's replies with simdjson's DOM parser: they are read once, never changed,
// and a list reply can hold thousands of items, so they skip nlohmann's tree. The settings
// file stays with nlohmann, whose ordered tree keeps its member order and unknown members.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "api/ApiState.h"

namespace plenko {

// One reply document. Each Parse replaces the document before it, and elements taken from that
// one become invalid.
class ReplyJson {
public:
    // What to do with text that cannot be decoded (bytes that are no UTF-8, a lone surrogate
    // escape): refuse the document, as nlohmann did, or read it as U+FFFD (ReplaceUndecodable),
    // for replies whose texts are only shown.
    enum class Undecodable { Refuse, Replace };
    explicit ReplyJson(Undecodable undecodable = Undecodable::Refuse) : undecodable_(undecodable) {}

    // Reads text as one JSON document, as nlohmann would accept it: a UTF-8 byte order mark at
    // the start is skipped, the text ends at a NUL byte, and a number too large for simdjson
    // reads as the double nlohmann would read (WidenNumbers). False when the text is no JSON or
    // nests deeper than kMaxJsonDepth.
    bool Parse(const std::string& text);
    simdjson::dom::element Root() const { return root_; }

private:
    simdjson::dom::parser parser_;
    simdjson::dom::element root_;
    bool allocated_ = false;
    Undecodable undecodable_;
};

// The member of that name, the last one when a name repeats (as in nlohmann's tree); false when
// object is no object or has none.
bool FindMember(simdjson::dom::element object, std::string_view name,
                simdjson::dom::element& member);

// The member's value when it exists with the expected type, otherwise the default; the same
// rules as the readers of JsonRead.h.
std::string ReadString(simdjson::dom::element object, std::string_view name,
                       std::string_view fallback);
int32_t ReadInt(simdjson::dom::element object, std::string_view name, int32_t fallback);

// The element as an nlohmann tree, for a reply kept whole (the discovery reply).
Json ToJson(simdjson::dom::element element);

}  // namespace plenko
