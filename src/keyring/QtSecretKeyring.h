// The desktop's keyring, the Secret Service on the session bus, as platform's SecretKeyring.
#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <string>

#include "platform/SecretProtection.h"

namespace keyring {

// Entries are filed under the service name with the id as their key. Every call waits for its
// answer at most `limit`, on any thread: a prompt nobody answers in time fails the call. Needs a
// QCoreApplication; after it is gone every call fails.
class QtSecretKeyring final : public platform::SecretKeyring {
public:
    explicit QtSecretKeyring(QString service = QStringLiteral("plenko-notifier"),
                             std::chrono::milliseconds limit = std::chrono::seconds(5));

    // The service's name has an owner on the session bus (a name that could only be activated
    // does not count).
    bool Running() override;
    bool Store(const std::string& id, const std::string& secret, std::string& reason,
               platform::KeyringFailure& failure) override;
    std::optional<std::string> Read(const std::string& id, std::string& reason,
                                    platform::KeyringFailure& failure) override;
    bool Remove(const std::string& id, std::string& reason) override;

private:
    QString service_;
    std::chrono::milliseconds limit_;
};

// Installs a QtSecretKeyring for secret protection while it lives.
class KeyringInstallation {
public:
    KeyringInstallation();
    ~KeyringInstallation();
    KeyringInstallation(const KeyringInstallation&) = delete;
    KeyringInstallation& operator=(const KeyringInstallation&) = delete;
};

}  // namespace keyring
