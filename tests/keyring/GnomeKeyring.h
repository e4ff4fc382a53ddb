// gnome-keyring-daemon from Debian as the session bus's Secret Service, with a login keyring of
// its own (in a temporary home) unlocked by a password fed on its input: no prompt ever shows.
// Or with no login keyring at all, as a desktop that never made one: with no prompter on the
// bus, it cannot make one either.
#pragma once

#include <sys/types.h>

#include "support/TempDir.h"

namespace keyringtest {

class GnomeKeyring {
public:
    // Returns once the daemon owns org.freedesktop.secrets; throws std::runtime_error, with what
    // the daemon printed, when it does not come up within 10 s.
    enum class Login { Unlocked, None };
    explicit GnomeKeyring(Login login = Login::Unlocked);
    ~GnomeKeyring();
    GnomeKeyring(const GnomeKeyring&) = delete;
    GnomeKeyring& operator=(const GnomeKeyring&) = delete;

    // Items in the login keyring, which holds nothing but what the tests put there.
    int LoginItemCount() const;
    // Locks the login keyring, as a desktop login that did not unlock it leaves it; Unlock
    // opens it again with its password, as the user does in the desktop's prompt.
    void Lock() const;
    void Unlock() const;

private:
    void Stop();

    testsupport::TempDir home_{false};
    pid_t pid_ = -1;
};

}  // namespace keyringtest
