/*
 * Makes a uniquely named folder that is deleted with its object, and reads and writes whole files
 * byte for byte.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir(bool makeCurrent) : madeCurrent_(makeCurrent) {
    std::string pattern = (std::filesystem::temp_directory_path() / "plenko-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so `pattern` holds the real name only afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (madeCurrent_) {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
}

TempDir::~TempDir() {
    // The error_code overloads keep the destructor from throwing over a failed clean-up.
    std::error_code ignored;
    if (madeCurrent_) std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

}  // namespace testsupport
