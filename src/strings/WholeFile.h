// Reading a whole file into memory through C stdio. The C++ file and string streams would set up
// the C++ locale on first use, which keeps a few hundred kilobytes of the C++ library's code
// resident in a program that has no other use for it.
#pragma once

#include <cstdint>
#include <string>

namespace i18n {

struct WholeFile {
    std::string text;
    int error = 0;        // the errno of the failed call; EFBIG past the size limit; 0 once read
    bool opened = false;  // false when the open itself failed
};

// Reads PATH whole, refusing (EFBIG) a file larger than maxBytes.
WholeFile ReadWholeFile(const std::string& path, std::uintmax_t maxBytes = UINTMAX_MAX);

// The lines of TEXT without their '\n', as std::getline gives them: a last line without an
// end is kept, nothing follows a final '\n'.
template <typename Visit>
void ForEachLine(const std::string& text, Visit&& visit) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        visit(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace i18n
