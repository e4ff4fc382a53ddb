// Test programs against desktop services run each test suite in a process of its own under
// dbus-run-session, on a private session bus whose configuration names no service folder unless
// the suite asks for one: nothing starts behind a test's back, "no such service" can happen, and
// a suite's services (real ones or our doubles) are the only ones on its bus.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// True in the process that runs on the private bus.
bool OnPrivateBus();

// The folder of D-Bus service files a suite's bus offers, or "" for none.
using ServiceFolderFor = std::function<std::string(const std::string& suite)>;

// Runs this program again under dbus-run-session with `args` (its command line as given, after
// GoogleTest has read its flags): the test CTest names, or, run by hand, each suite on a bus of
// its own. The desktop's description of itself is left out of the environment, so that Qt and
// the keyring library choose the same way whatever desktop runs the tests. eachTest: each test
// on a bus of its own, as CTest runs them. Returns the status to end the program with.
int RunSuitesOnPrivateBuses(const std::vector<std::string>& args,
                            const ServiceFolderFor& serviceFolder = {}, bool eachTest = false);

}  // namespace testsupport
