// Protecting the stored password digest for the current user. Where the desktop's keyring runs
// (installed by the app through SetSecretKeyring), the keyring holds the secret and the protected
// form is a reference to its entry, "keyring:<id>". Otherwise AES-256-GCM with a random key kept
// in a file only the user can read; that protected form is base64 of nonce, ciphertext and tag.
// Neither form is ever 32 hexadecimal digits, the form older files hold a plain digest in.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

// How a keyring call failed.
enum class KeyringFailure {
    None,
    Refused,   // the keyring answered with an error: locked, no collection, access denied
    Missing,   // the keyring answered that it holds no such entry
    NoAnswer,  // no answer within the time limit (a prompt may be waiting)
};

// The desktop's keyring as plain C++ sees it. Each call may wait for the implementation's time
// limit; a failure carries the keyring's reason and its kind.
class SecretKeyring {
public:
    virtual ~SecretKeyring() = default;
    // Whether a keyring service is running right now.
    virtual bool Running() = 0;
    // Stores the secret under the id, replacing what the id held.
    virtual bool Store(const std::string& id, const std::string& secret, std::string& reason,
                       KeyringFailure& failure) = 0;
    virtual std::optional<std::string> Read(const std::string& id, std::string& reason,
                                            KeyringFailure& failure) = 0;
    // Succeeds when the entry is gone afterwards, also when there was none.
    virtual bool Remove(const std::string& id, std::string& reason) = 0;
};

// Null for none: the key file alone. Any thread.
void SetSecretKeyring(std::shared_ptr<SecretKeyring> keyring);

// The protected form, or nothing with the reason in *error: a running keyring that does not
// answer, or no key file to protect with. A running keyring that refuses (no collection to
// store in, locked with its prompt dismissed) leaves the secret to the key file, and *fallback
// gets the keyring's reason. `replacing` is the protected form this one takes the place of:
// when it refers to a keyring entry, that entry is reused.
std::optional<std::string> ProtectSecret(const std::string& text, std::string* error = nullptr,
                                         const std::string& replacing = std::string(),
                                         std::string* fallback = nullptr);

// Why a protected form gave no secret.
enum class SecretLoss {
    Gone,         // not ours, its key is gone or its keyring entry is: typed again
    Unavailable,  // its keyring is not running, locked or did not answer: it may open later
};
// Nothing when the value is not ours, the key is gone or the keyring cannot give the entry;
// *loss says which.
std::optional<std::string> UnprotectSecret(const std::string& protectedText,
                                           SecretLoss* loss = nullptr);

// Whether the protected form refers to a keyring entry.
bool IsKeyringReference(const std::string& protectedText);
// Removes the keyring entry the protected form refers to. True when it is gone or the form
// refers to none; false with the reason when no keyring can remove it.
bool ForgetSecret(const std::string& protectedText, std::string* error = nullptr);

// Where the key file lives; by default $XDG_DATA_HOME/plenko-notifier/secret.key
// (~/.local/share/...). Tests point it into their temporary folder.
void SetSecretKeyFileForTesting(const std::string& path);

}  // namespace platform
