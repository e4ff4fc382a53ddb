// The project's source folder, where the tests find the window layouts and the catalogues.
#pragma once

#include <filesystem>

namespace testsupport {

// From the fixtures folder's absolute path: __FILE__ is relative when ccache rewrites paths.
inline std::filesystem::path SourceRoot() {
    return std::filesystem::path(PLENKO_TEST_FIXTURES).parent_path().parent_path();
}

}  // namespace testsupport
