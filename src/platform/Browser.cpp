#include "platform/Browser.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex hookMutex;
OpenUrlHook openUrlHook;

}  // namespace

void SetOpenUrlHook(OpenUrlHook hook) {
    std::lock_guard<std::mutex> lock(hookMutex);
    openUrlHook = std::move(hook);
}

bool OpenUrl(const std::string& url) {
    OpenUrlHook hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hook = openUrlHook;
    }
    // Called outside the lock so that a hook may install another one.
    return hook ? hook(url) : false;
}

}  // namespace platform
