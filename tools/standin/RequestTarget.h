// Splits a raw request target into its path and query pairs, and reads a Plenko call from it in
// either URL form (query form on index.php, or path form "module-method-words.view").
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

// %XX sequences decoded; with `plusIsSpace` a "+" becomes a blank, as PHP reads query strings.
std::string PercentDecode(const std::string& text, bool plusIsSpace);

struct RequestTarget {
    std::string path;                                        // decoded
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order, no empty pieces

    std::optional<std::string> Param(const std::string& name) const;
};

RequestTarget ParseTarget(const std::string& raw);

struct PlenkoCall {
    bool queryForm = false;
    std::string module, method, view;
    std::vector<std::string> words;  // path form: the words after module and method
};

// Nothing when the target is neither form (the caller answers 404).
std::optional<PlenkoCall> ReadCall(const RequestTarget& target);

}  // namespace standin
