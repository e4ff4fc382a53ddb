#include "platform/OutOfMemory.h"

#include <unistd.h>

#include <new>

namespace platform {

void EndForLackOfMemory() noexcept {
    static const char kLine[] = "plenko-notifier: out of memory\n";
    ssize_t written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)written;  // nothing more can be done about a failed write here
    ::_exit(1);
}

void EndOnFailedAllocation() {
    std::set_new_handler([] { EndForLackOfMemory(); });
}

}  // namespace platform
