#include "support/Wait.h"

#include <algorithm>
#include <thread>

namespace testsupport {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Nothing else to run: the child process or the stand-in gets on by itself.
void Sleep(std::chrono::milliseconds left) {
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(50ms, left));
}

WaitPause& Pause() {
    static WaitPause pause = Sleep;
    return pause;
}

}  // namespace

void SetWaitPause(WaitPause pause) {
    Pause() = pause ? pause : Sleep;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!condition()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left <= 0ms) return condition();
        Pause()(left);
    }
    return true;
}

}  // namespace testsupport
