// Everything a test may change behind the program's back, put back as the program starts: the
// API client's state, the named texts, the clock, the browser hook, the key file and keyring,
// the save fault, and the HTTP trust store and transfer limit. A fixture holds one as its first
// member, so that the state is clean before the test and again after everything else of the fixture
// is gone.
#pragma once

namespace testsupport {

class CleanState {
public:
    CleanState() { Reset(); }
    ~CleanState() { Reset(); }
    CleanState(const CleanState&) = delete;
    CleanState& operator=(const CleanState&) = delete;

    static void Reset();
};

}  // namespace testsupport
