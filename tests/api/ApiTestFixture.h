// Common ground for the sign-in, list, link and settings tests: a fresh current folder (where
// "config.json" lives), the secret key inside it, and the API state as at program start.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/PlenkoAPIUnit.h"
#include "platform/AtomicFile.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/SecretProtection.h"
#include "strings/StringsUnit.h"
#include "support/CleanState.h"
#include "support/Standin.h"
#include "support/TempDir.h"

namespace apitest {

class ApiTest : public ::testing::Test {
protected:
    ApiTest() {
        plenko::InitPlenkoAPI();
        platform::SetSecretKeyFileForTesting(dir.File("secret.key"));
    }

    testsupport::CleanState clean;
    testsupport::TempDir dir;
};

// A failure text split into its message, request and reply lines; the reply keeps its own
// line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (lines.size() < 2) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    lines.push_back(text.substr(start));
    return lines;
}

}  // namespace apitest
