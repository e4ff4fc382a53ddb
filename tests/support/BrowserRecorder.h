// A browser for tests: the web addresses the program opens are recorded, and every one opens.
#pragma once

#include <string>
#include <vector>

#include "platform/Browser.h"

namespace testsupport {

// Installs the browser hook until CleanState resets it; `opened` must outlive that.
inline void RecordOpenedUrls(std::vector<std::string>& opened) {
    platform::SetOpenUrlHook([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
}

}  // namespace testsupport
