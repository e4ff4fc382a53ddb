// A fresh temporary folder for one test, removed afterwards; optionally the current directory
// while it lives (the settings file is "config.json" in the current directory).
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
public:
    explicit TempDir(bool makeCurrent = true);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
    bool madeCurrent_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace testsupport
