#include "platform/SecretProtection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace platform {
namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

using Key = std::array<unsigned char, kKeyBytes>;

// Wipes the key from memory when it goes out of scope.
struct KeyHolder {
    Key bytes{};
    ~KeyHolder() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

std::mutex keyMutex;  // guards keyFileForTesting and the first creation of the key file
std::string keyFileForTesting;

std::string DefaultKeyFile() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (dataHome != nullptr && dataHome[0] == '/') {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr && home[0] != '\0' ? home : "/tmp") + "/.local/share";
    }
    return base + "/plenko-notifier/secret.key";
}

std::string KeyFilePath() {
    return keyFileForTesting.empty() ? DefaultKeyFile() : keyFileForTesting;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the folder and any missing parents; the last one is the user's alone.
bool MakeFolders(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const std::string parent = FolderOf(folder);
    if (parent != folder && !MakeFolders(parent)) return false;
    return ::mkdir(folder.c_str(), S_IRWXU) == 0 || errno == EEXIST;
}

bool ReadKey(const std::string& path, Key& key) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t got = 0;
    bool ok = true;
    while (got < key.size()) {
        const ssize_t n = ::read(fd, key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        got += static_cast<size_t>(n);
    }
    // A key file of any other length is not ours.
    unsigned char extra = 0;
    if (ok && ::read(fd, &extra, 1) != 0) ok = false;
    ::close(fd);
    return ok;
}

// The key file appears complete or not at all: written under a temporary name (created
// O_CREAT | O_EXCL, 0600) and linked to its name, which fails when another process won.
bool CreateKey(const std::string& path) {
    if (!MakeFolders(FolderOf(path))) return false;
    KeyHolder fresh;
    if (RAND_bytes(fresh.bytes.data(), static_cast<int>(fresh.bytes.size())) != 1) return false;
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
              ::write(fd, fresh.bytes.data(), fresh.bytes.size()) ==
                  static_cast<ssize_t>(fresh.bytes.size()) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::link(name.data(), path.c_str()) != 0 && errno != EEXIST) ok = false;
    ::unlink(name.data());
    return ok;
}

bool LoadKey(Key& key, bool createWhenMissing) {
    std::lock_guard<std::mutex> lock(keyMutex);
    const std::string path = KeyFilePath();
    if (ReadKey(path, key)) return true;
    if (!createWhenMissing || ::access(path.c_str(), F_OK) == 0) return false;
    return CreateKey(path) && ReadKey(path, key);
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string Base64Encode(const std::vector<unsigned char>& bytes) {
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
    if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    for (size_t i = 0; i < text.size() - padding; ++i)
        if (!IsBase64Char(text[i])) return false;
    out.assign(text.size() / 4 * 3, 0);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0 || static_cast<size_t>(n) < padding) return false;
    out.resize(static_cast<size_t>(n) - padding);
    return true;
}

}  // namespace

std::string ProtectSecret(const std::string& text) {
    KeyHolder key;
    if (!LoadKey(key.bytes, true)) return std::string();
    std::vector<unsigned char> out(kNonceBytes + text.size() + kTagBytes);
    unsigned char* nonce = out.data();
    unsigned char* cipher = out.data() + kNonceBytes;
    if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1) return std::string();

    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int finalLen = 0;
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
    return ok ? Base64Encode(out) : std::string();
}

std::optional<std::string> UnprotectSecret(const std::string& protectedText) {
    std::vector<unsigned char> raw;
    if (!Base64Decode(protectedText, raw) || raw.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    KeyHolder key;
    if (!LoadKey(key.bytes, false)) return std::nullopt;

    const size_t cipherBytes = raw.size() - kNonceBytes - kTagBytes;
    unsigned char* nonce = raw.data();
    unsigned char* cipher = raw.data() + kNonceBytes;
    unsigned char* tag = cipher + cipherBytes;
    std::string plain(cipherBytes, '\0');
    auto* plainBytes = reinterpret_cast<unsigned char*>(plain.data());

    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int finalLen = 0;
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
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    plain.resize(static_cast<size_t>(len + finalLen));
    return plain;
}

void SetSecretKeyFileForTesting(const std::string& path) {
    std::lock_guard<std::mutex> lock(keyMutex);
    keyFileForTesting = path;
}

}  // namespace platform
