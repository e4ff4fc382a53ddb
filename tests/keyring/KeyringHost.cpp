// The keyring tests run each suite on a private session bus of its own: no keyring is started
// behind a test's back, so "none running" can happen, and a suite's keyring (a real one or our
// double) is the only one on its bus.
#include "support/PrivateBus.h"
#include "support/QtTestMain.h"

namespace {

class KeyringHost : public testsupport::QtTestHost {
public:
    std::optional<int> Prepare(const std::vector<std::string>& args) override {
        if (!testsupport::OnPrivateBus()) return testsupport::RunSuitesOnPrivateBuses(args);
        return std::nullopt;
    }
};

const testsupport::RegisterQtTestHost<KeyringHost> registered;

}  // namespace
