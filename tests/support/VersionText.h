// The program's version as the tests expect to see it, from the header CMake generates out of
// project(), so that a new version needs no test edits.
#pragma once

#include <plenko/Version.h>

#include <string>

namespace testsupport {

// The first `parts` numbers of major.minor.patch.tweak: VersionText(2) is "2.3" for 2.3.0.
inline std::string VersionText(int parts) {
    const int numbers[] = {PLENKO_VERSION_MAJOR, PLENKO_VERSION_MINOR, PLENKO_VERSION_PATCH,
                           PLENKO_VERSION_TWEAK};
    std::string text;
    for (int i = 0; i < parts && i < 4; ++i) {
        if (i > 0) text += '.';
        text += std::to_string(numbers[i]);
    }
    return text;
}

}  // namespace testsupport
