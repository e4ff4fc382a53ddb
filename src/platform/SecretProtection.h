// Protecting the stored password digest for the current user: AES-256-GCM with a random key
// kept in a file only the user can read. The protected form is base64 of nonce, ciphertext, tag.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The protected form, or nothing with the reason in *error when there is no key to protect
// with: its file unreadable or of the wrong size, its folder impossible to make.
std::optional<std::string> ProtectSecret(const std::string& text, std::string* error = nullptr);
// Nothing when the value is not ours or the key is gone.
std::optional<std::string> UnprotectSecret(const std::string& protectedText);

// Where the key file lives; by default $XDG_DATA_HOME/plenko-notifier/secret.key
// (~/.local/share/...). Tests point it into their temporary folder.
void SetSecretKeyFileForTesting(const std::string& path);

}  // namespace platform
