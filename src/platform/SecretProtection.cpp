/*
 * Turns a secret into text that can be stored, and back again. ProtectSecret hands the secret to
 * the installed keyring when one is running and returns a mere reference to the entry; without
 * one, or when the keyring refuses, it encrypts with AES-256-GCM under a key kept in a file and
 * returns Base64. UnprotectSecret tells the two forms apart by their prefix and takes the matching
 * way back. The key file is made by the first protection that needs it, not by decryption. One
 * mutex guards the key file and its path, another the installed keyring.
 */
#include "platform/SecretProtection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace platform {
namespace {

// These three sizes fix the layout of stored text (nonce, ciphertext, tag) and the length of the
// key file; changing one makes existing secrets unreadable.
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

using Key = std::array<unsigned char, kKeyBytes>;

// Wipes the key from memory when it goes out of scope.
struct KeyHolder {
    Key bytes{};
    // OPENSSL_cleanse rather than memset, which the compiler may drop for an object about to die.
    ~KeyHolder() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

std::mutex keyMutex;  // guards keyFileForTesting and the first creation of the key file
// Empty means the default path.
std::string keyFileForTesting;

std::string DefaultKeyFile() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A relative XDG_DATA_HOME counts as unset: "data" is passed over and the path is built from
    // HOME.
    if (dataHome != nullptr && dataHome[0] == '/') {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr && home[0] != '\0' ? home : "/tmp") + "/.local/share";
    }
    return base + "/plenko-notifier/secret.key";
}

// Call with keyMutex held, as LoadKey does; it reads keyFileForTesting without locking.
std::string KeyFilePath() {
    return keyFileForTesting.empty() ? DefaultKeyFile() : keyFileForTesting;
}

std::string Reason(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::generic_category().message(error);
}

// "/a/b" gives "/a", "/a" gives "/", and "b" gives ".". The results "/" and "." are their own
// parents, which is what ends the recursion in MakeFolders.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the folder and any missing parents; the last one is the user's alone.
bool MakeFolders(const std::string& folder, std::string& reason) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        reason = Reason("make folder", folder, ENOTDIR);
        return false;
    }
    // Parents come first, since mkdir makes a single level. Parents made here get mode 0700 as
    // well; folders that already exist keep theirs.
    const std::string parent = FolderOf(folder);
    if (parent != folder && !MakeFolders(parent, reason)) return false;
    // EEXIST covers another process making the folder between the stat and this call.
    if (::mkdir(folder.c_str(), S_IRWXU) == 0 || errno == EEXIST) return true;
    reason = Reason("make folder", folder, errno);
    return false;
}

// Only Missing lets LoadKey make a key. Unusable leaves the file in place, because replacing it
// would lose every secret encrypted with the key it may hold.
enum class KeyFile { Read, Missing, Unusable };

// The key is filled in before the checks, so its bytes mean something only when the result is
// Read.
KeyFile ReadKey(const std::string& path, Key& key, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A folder on the way that is a file shows when the folders are made.
        if (errno == ENOENT || errno == ENOTDIR) return KeyFile::Missing;
        reason = Reason("open key file", path, errno);
        return KeyFile::Unusable;
    }
    size_t got = 0;
    int error = 0;
    // One byte more than a key: a key file of any other length is not ours.
    std::array<unsigned char, kKeyBytes + 1> buffer{};
    // A read may return less than asked for, so it goes on until end of file, an error or 33
    // bytes. A 40-byte file stops at 33 and fails the length check below.
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR) continue;
        // Kept aside because close may change errno.
        if (n < 0) error = errno;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    std::copy_n(buffer.begin(), key.size(), key.begin());
    OPENSSL_cleanse(buffer.data(), buffer.size());
    if (error != 0) {
        reason = Reason("read key file", path, error);
        return KeyFile::Unusable;
    }
    if (got != kKeyBytes) {
        reason = "key file " + path + ": not a key of " + std::to_string(kKeyBytes) + " bytes";
        return KeyFile::Unusable;
    }
    return KeyFile::Read;
}

// The key file appears complete or not at all: written under a temporary name (created
// O_CREAT | O_EXCL, 0600) and linked to its name, which fails when another process won.
bool CreateKey(const std::string& path, std::string& reason) {
    if (!MakeFolders(FolderOf(path), reason)) return false;
    KeyHolder fresh;
    if (RAND_bytes(fresh.bytes.data(), static_cast<int>(fresh.bytes.size())) != 1) {
        reason = "no random bytes for a new key";
        return false;
    }
    // The temporary file lies in the key's own folder because a hard link cannot cross file
    // systems.
    std::string pattern = path + ".XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        reason = Reason("create key file in", FolderOf(path), errno);
        return false;
    }
    // fsync comes before the link so that the name does not appear ahead of the bytes on disk.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
              ::write(fd, fresh.bytes.data(), fresh.bytes.size()) ==
                  static_cast<ssize_t>(fresh.bytes.size()) &&
              ::fsync(fd) == 0;
    if (!ok) reason = Reason("write key file", name.data(), errno);
    // The descriptor is closed in either case; a failure here is reported only when no earlier one
    // has set the reason.
    if (::close(fd) != 0 && ok) {
        reason = Reason("close key file", name.data(), errno);
        ok = false;
    }
    // link, unlike rename, does not replace an existing file, so a key that another process has
    // just put there survives. EEXIST is therefore a success, and the temporary name is removed
    // whatever happened.
    if (ok && ::link(name.data(), path.c_str()) != 0 && errno != EEXIST) {
        reason = Reason("link key file", path, errno);
        ok = false;
    }
    ::unlink(name.data());
    return ok;
}

// The lock is held from the first read to the last, so threads of this process cannot both find
// the file missing and create it.
bool LoadKey(Key& key, bool createWhenMissing, std::string& reason) {
    std::lock_guard<std::mutex> lock(keyMutex);
    const std::string path = KeyFilePath();
    switch (ReadKey(path, key, reason)) {
        case KeyFile::Read:
            return true;
        case KeyFile::Unusable:
            return false;
        case KeyFile::Missing:
            break;
    }
    if (!createWhenMissing) {
        reason = "no key file " + path;
        return false;
    }
    if (!CreateKey(path, reason)) return false;
    // The key is read back instead of taken from CreateKey: if another process won the link, its
    // key is the one in the file, and text encrypted with ours could never be decrypted.
    switch (ReadKey(path, key, reason)) {
        case KeyFile::Read:
            return true;
        case KeyFile::Missing:
            reason = "key file " + path + " vanished after it was made";
            return false;
        case KeyFile::Unusable:
            return false;
    }
    return false;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string Base64Encode(const std::vector<unsigned char>& bytes) {
    // Each started group of three bytes takes four characters, and EVP_EncodeBlock adds a null
    // that the resize drops: 33 bytes need 44 + 1.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Strict: whole groups of four, padding only at the end. EVP_DecodeBlock alone would skip
// blanks and count padding as zero bytes.
bool Base64Decode(const std::string& text, std::vector<unsigned char>& out) {
    if (text.empty() || text.size() % 4 != 0) return false;
    size_t padding = 0;
    // Only the last two characters may be padding; a '=' anywhere earlier fails the check below.
    if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    for (size_t i = 0; i < text.size() - padding; ++i)
        if (!IsBase64Char(text[i])) return false;
    out.assign(text.size() / 4 * 3, 0);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0 || static_cast<size_t>(n) < padding) return false;
    // EVP_DecodeBlock reports three bytes for every group: 8 characters ending in "==" give 6,
    // less 2 of padding, so 4 remain.
    out.resize(static_cast<size_t>(n) - padding);
    return true;
}

std::optional<std::string> ProtectWithKeyFile(const std::string& text, std::string* error) {
    auto fail = [error](std::string reason) -> std::optional<std::string> {
        if (error != nullptr) *error = std::move(reason);
        return std::nullopt;
    };
    KeyHolder key;
    std::string reason;
    // True: the first secret to be protected creates the key.
    if (!LoadKey(key.bytes, true, reason)) return fail(std::move(reason));
    // For a 5-byte text this is 33 bytes: nonce at 0 to 11, ciphertext at 12 to 16, tag at 17 to
    // 32.
    std::vector<unsigned char> out(kNonceBytes + text.size() + kTagBytes);
    unsigned char* nonce = out.data();
    unsigned char* cipher = out.data() + kNonceBytes;
    // Drawn anew for every call, as GCM loses its protection when a nonce repeats under one key.
    // The same text therefore encrypts differently each time.
    if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1)
        return fail("no random bytes for a nonce");

    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int finalLen = 0;
    // The order matters: cipher, nonce length, then key and nonce, and the tag can be fetched only
    // after the final step. GCM does not pad, so the ciphertext is as long as the text.
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes),
                            nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes.data(), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), cipher, &len,
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), cipher + len, &finalLen) == 1 &&
        static_cast<size_t>(len + finalLen) == text.size() &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                            cipher + text.size()) == 1;
    if (!ok) return fail("encryption failed");
    return Base64Encode(out);
}

std::optional<std::string> UnprotectWithKeyFile(const std::string& protectedText) {
    std::vector<unsigned char> raw;
    // 28 bytes, nonce and tag alone, is the least that can be valid; this also keeps cipherBytes
    // below from wrapping around.
    if (!Base64Decode(protectedText, raw) || raw.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    KeyHolder key;
    std::string reason;
    // False: a newly made key could not decrypt text that already exists.
    if (!LoadKey(key.bytes, false, reason)) return std::nullopt;

    const size_t cipherBytes = raw.size() - kNonceBytes - kTagBytes;
    unsigned char* nonce = raw.data();
    unsigned char* cipher = raw.data() + kNonceBytes;
    unsigned char* tag = cipher + cipherBytes;
    std::string plain(cipherBytes, '\0');
    auto* plainBytes = reinterpret_cast<unsigned char*>(plain.data());

    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int finalLen = 0;
    // EVP_DecryptUpdate writes plaintext before the tag has been checked, so nothing in plain may
    // be used until the final step succeeds. The tag must be set before that step.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes),
                            nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes.data(), nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), plainBytes, &len, cipher, static_cast<int>(cipherBytes)) ==
            1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag) ==
            1 &&
        // Fails when the tag does not match: tampered, or made with another key.
        EVP_DecryptFinal_ex(ctx.get(), plainBytes + len, &finalLen) == 1;
    if (!ok) {
        // What was decrypted without a matching tag is wiped, not returned.
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    plain.resize(static_cast<size_t>(len + finalLen));
    return plain;
}

// The colon is not a Base64 character, so text from the key file can never be taken for a
// reference.
constexpr const char kKeyringPrefix[] = "keyring:";
constexpr size_t kKeyringPrefixLength = sizeof(kKeyringPrefix) - 1;
constexpr size_t kIdBytes = 16;

std::mutex keyringMutex;
std::shared_ptr<SecretKeyring> installedKeyring;

// Returns a shared copy, so callers talk to the keyring without holding the lock, and it stays
// alive for them even if SetSecretKeyring replaces it meanwhile.
std::shared_ptr<SecretKeyring> Keyring() {
    std::lock_guard<std::mutex> lock(keyringMutex);
    return installedKeyring;
}

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The id of a reference: 32 lower-case hexadecimal digits; anything else in a file is not ours.
std::optional<std::string> KeyringId(const std::string& protectedText) {
    // 8 characters of prefix and 32 digits: exactly 40.
    if (protectedText.size() != kKeyringPrefixLength + 2 * kIdBytes ||
        protectedText.compare(0, kKeyringPrefixLength, kKeyringPrefix) != 0)
        return std::nullopt;
    std::string id = protectedText.substr(kKeyringPrefixLength);
    if (!std::all_of(id.begin(), id.end(), IsLowerHex)) return std::nullopt;
    return id;
}

std::optional<std::string> NewKeyringId() {
    std::array<unsigned char, kIdBytes> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
    static const char digits[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        // High half first: 0xa7 becomes "a7".
        id += digits[b >> 4];
        id += digits[b & 0x0f];
    }
    return id;
}

}  // namespace

void SetSecretKeyring(std::shared_ptr<SecretKeyring> keyring) {
    std::lock_guard<std::mutex> lock(keyringMutex);
    installedKeyring = std::move(keyring);
}

std::optional<std::string> ProtectSecret(const std::string& text, std::string* error,
                                         const std::string& replacing, std::string* fallback) {
    const std::shared_ptr<SecretKeyring> keyring = Keyring();
    if (!keyring || !keyring->Running()) return ProtectWithKeyFile(text, error);
    // When the text being replaced is a reference, its id is used again, so the new secret goes to
    // the same entry and the reference stays the same.
    std::optional<std::string> id = KeyringId(replacing);
    if (!id) id = NewKeyringId();
    std::string reason = "no random bytes for a keyring entry";
    // These starting values also serve when no id could be made: Store is then skipped and the key
    // file takes over.
    KeyringFailure failure = KeyringFailure::Refused;
    if (id && keyring->Store(*id, text, reason, failure)) return kKeyringPrefix + *id;
    // A keyring that answered no keeps nobody out: the key file protects instead. One that did
    // not answer may still store the entry once its prompt is answered, so the save waits for
    // the user to try again.
    if (failure != KeyringFailure::NoAnswer) {
        // Tells the caller why the keyring was not used, even though the call may still succeed.
        // It stays untouched when no keyring was running.
        if (fallback != nullptr) *fallback = reason;
        return ProtectWithKeyFile(text, error);
    }
    if (error != nullptr) *error = reason;
    return std::nullopt;
}

// loss is written only when nothing is returned, and may be null.
std::optional<std::string> UnprotectSecret(const std::string& protectedText, SecretLoss* loss) {
    const auto lost = [loss](SecretLoss why) -> std::optional<std::string> {
        if (loss != nullptr) *loss = why;
        return std::nullopt;
    };
    if (protectedText.compare(0, kKeyringPrefixLength, kKeyringPrefix) != 0) {
        std::optional<std::string> plain = UnprotectWithKeyFile(protectedText);
        return plain ? plain : lost(SecretLoss::Gone);
    }
    const std::optional<std::string> id = KeyringId(protectedText);
    if (!id) return lost(SecretLoss::Gone);
    const std::shared_ptr<SecretKeyring> keyring = Keyring();
    // No keyring yet (the desktop may start it later) is not a lost entry.
    if (!keyring) return lost(SecretLoss::Unavailable);
    std::string reason;
    // If Read fails without naming a cause, the secret counts as Unavailable; only an explicit
    // Missing makes it Gone.
    KeyringFailure failure = KeyringFailure::None;
    std::optional<std::string> secret = keyring->Read(*id, reason, failure);
    if (secret) return secret;
    return lost(failure == KeyringFailure::Missing ? SecretLoss::Gone : SecretLoss::Unavailable);
}

// Judges the form of the text alone; whether the entry exists is not asked.
bool IsKeyringReference(const std::string& protectedText) {
    return KeyringId(protectedText).has_value();
}

bool ForgetSecret(const std::string& protectedText, std::string* error) {
    const std::optional<std::string> id = KeyringId(protectedText);
    // Text that is not a reference has no entry to remove, so this is a success.
    if (!id) return true;
    const std::shared_ptr<SecretKeyring> keyring = Keyring();
    std::string reason = "no keyring to remove the entry from";
    if (keyring && keyring->Remove(*id, reason)) return true;
    if (error != nullptr) *error = reason;
    return false;
}

// Takes effect at the next LoadKey, since neither path nor key is cached; an empty path restores
// the default.
void SetSecretKeyFileForTesting(const std::string& path) {
    std::lock_guard<std::mutex> lock(keyMutex);
    keyFileForTesting = path;
}

}  // namespace platform
