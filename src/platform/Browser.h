// Opening a web address in the user's browser. The app installs a Qt implementation; tests
// install a recorder.
#pragma once

#include <functional>
#include <string>

namespace platform {

using OpenUrlHook = std::function<bool(const std::string& url)>;

void SetOpenUrlHook(OpenUrlHook hook);
// False when no hook is installed or the hook reports failure.
bool OpenUrl(const std::string& url);

}  // namespace platform
