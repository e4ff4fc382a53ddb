// A settings file's text: read into the user record, written back, and read again, which must
// give the same user.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "api/PlenkoAPIUnit.h"
#include "api/SettingsText.h"
#include "platform/SecretProtection.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // mkdtemp replaces the six X's in place, so the name must sit in a writable array.
    char folder[] = "/tmp/plenko-fuzz-settings-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    // Set once, before any input runs; every later store and reread uses this one key file.
    platform::SetSecretKeyFileForTesting(std::string(folder) + "/secret.key");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    plenko::ResetPlenkoAPIForTesting();
    // Text that does not parse becomes an empty object, so it still goes through the store and the
    // second read.
    plenko::Json root = plenko::ParseSettingsText(text).value_or(plenko::Json::object());
    const bool found = plenko::ApplyUserConfig(root);
    const plenko::UserConfig& user = plenko::User;
    // These must be copies: user refers to the global record, which the reset and the second read
    // below overwrite.
    const std::string account = user.Account, url = user.Url, digest = user.PassMd5,
                      lang = user.Lang;
    const bool autoSignIn = user.AutoSignIn;

    if (!plenko::StoreUserConfig(root)) std::abort();  // the key folder is ours and writable
    const auto reread = plenko::ParseSettingsText(plenko::SettingsText(root));
    if (!reread) std::abort();
    plenko::ResetPlenkoAPIForTesting();
    const bool foundAgain = plenko::ApplyUserConfig(*reread);
    // Values are compared only when the first read found a user.
    if (found && (!foundAgain || user.Account != account || user.Url != url ||
                  user.PassMd5 != digest || user.Lang != lang || user.AutoSignIn != autoSignIn))
        std::abort();
    if (!found && foundAgain) std::abort();
    return 0;
}
