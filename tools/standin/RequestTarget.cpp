/*
 * Turns a raw request target into a module, method and view in two steps: ParseTarget cuts and
 * decodes it, then ReadCall interprets the result. The query is cut at its delimiters before
 * decoding, so an encoded "&" or "=" stays inside its name or value. The path is decoded whole, so
 * ReadCall also acts on slashes, dots and hyphens that arrived encoded.
 */
#include "standin/RequestTarget.h"

namespace standin {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Empty parts are kept: "a--b" cut at '-' gives "a", "" and "b", and empty text gives one empty
// part. For the last part `end` is npos, and substr shortens the oversized length to what is left.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

std::string PercentDecode(const std::string& text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A malformed or cut-off sequence is copied as it stands, so "50%" and "%zz" come out
        // unchanged. Decoded output is not read again: "%2541" gives "%41", not "A".
        if (c == '%' && i + 2 < text.size()) {
            int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

// The first of several equal names wins. A name sent without a value gives an empty string, which
// differs from nothing at all.
std::optional<std::string> RequestTarget::Param(const std::string& name) const {
    for (const auto& [key, value] : query)
        if (key == name) return value;
    return std::nullopt;
}

RequestTarget ParseTarget(const std::string& raw) {
    RequestTarget target;
    std::size_t mark = raw.find('?');
    target.path = PercentDecode(raw.substr(0, mark), false);
    if (mark == std::string::npos) return target;
    for (const std::string& piece : Split(raw.substr(mark + 1), '&')) {
        if (piece.empty()) continue;  // "&&" in list URLs is sent as it stands
        std::size_t equals = piece.find('=');
        std::string name = piece.substr(0, equals);
        std::string value = equals == std::string::npos ? "" : piece.substr(equals + 1);
        target.query.emplace_back(PercentDecode(name, true), PercentDecode(value, true));
    }
    return target;
}

std::optional<PlenkoCall> ReadCall(const RequestTarget& target) {
    PlenkoCall call;
    // In the query form `words` stays empty; a caller reads further arguments from the target's
    // query.
    if (target.path == "/index.php" || target.path == "/") {
        call.queryForm = true;
        call.module = target.Param("m").value_or("");
        call.method = target.Param("f").value_or("");
        call.view = target.Param("t").value_or("html");
        if (call.module.empty() || call.method.empty()) return std::nullopt;
        return call;
    }
    if (target.path.size() < 2 || target.path[0] != '/') return std::nullopt;
    std::string name = target.path.substr(1);
    if (name.find('/') != std::string::npos) return std::nullopt;
    // "/my-work-task-assignedTo.json" gives view "json", module "my", method "work" and words
    // "task" and "assignedTo". The last dot starts the view, so earlier dots stay in the words.
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    call.view = name.substr(dot + 1);
    std::vector<std::string> words = Split(name.substr(0, dot), '-');
    if (words.size() < 2 || words[0].empty() || words[1].empty()) return std::nullopt;
    call.module = words[0];
    call.method = words[1];
    call.words.assign(words.begin() + 2, words.end());
    return call;
}

}  // namespace standin
