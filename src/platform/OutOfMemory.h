// What a failed allocation does: the program ends at once with one line on stderr and exit
// status 1. Running on after one leaves windows, lists and settings in an unknown state, and a
// save from that state could lose the user's settings; so nothing is shown and nothing saved.
#pragma once

namespace platform {

// Writes "plenko-notifier: out of memory" and ends the process without running destructors or
// exit handlers. Allocates nothing. Also the handler of operator new (EndOnFailedAllocation).
[[noreturn]] void EndForLackOfMemory() noexcept;

// Makes every failing operator new end the program through EndForLackOfMemory, wherever it is
// caught. Set at start.
void EndOnFailedAllocation();

}  // namespace platform
