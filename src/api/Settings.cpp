#include "api/Settings.h"

#include <cerrno>
#include <functional>
#include <mutex>
#include <system_error>
#include <utility>

#include "api/DecimalText.h"
#include "api/Http.h"
#include "api/JsonRead.h"
#include "api/SettingsText.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/SecretProtection.h"
#include "platform/Trace.h"

namespace plenko {
namespace {

// A save runs on the worker at the end of a sign-in and on the window thread at close; each
// rewrites the whole file. Also guards settingsFile.
std::mutex settingsMutex;
std::string settingsFile = "config.json";

// Settings are a few hundred bytes; anything near this is not a settings file.
constexpr size_t kMaxSettingsBytes = 1024 * 1024;

platform::FileRead ReadSettingsText(const std::string& path, std::string& content,
                                    std::string& reason) {
    return platform::ReadFileCapped(path, kMaxSettingsBytes, content, reason);
}

// Walks "/User/Account" down to the parent object of the last name.
const Json* ParentAt(const Json& root, const std::string& slashPath, std::string& name) {
    const Json* node = &root;
    size_t start = slashPath.empty() || slashPath[0] != '/' ? 0 : 1;
    while (true) {
        const size_t slash = slashPath.find('/', start);
        if (slash == std::string::npos) {
            name = slashPath.substr(start);
            return node->is_object() ? node : nullptr;
        }
        node = ReadObject(*node, slashPath.substr(start, slash - start));
        if (node == nullptr) return nullptr;
        start = slash + 1;
    }
}

// A JSON number rounded to the nearest integer; a string converted as decimal text.
int32_t ReadSettingInt(const Json& object, const std::string& name, int32_t fallback) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(name);
    if (it == object.end()) return fallback;
    if (it->is_number()) return ReadInt(object, name, fallback);
    if (it->is_string())
        return ParseDecimalInt32(it->get_ref<const std::string&>()).value_or(fallback);
    return fallback;
}

// A member that is not a JSON boolean is judged by its text.
bool ReadSettingBool(const Json& object, const std::string& name) {
    if (!object.is_object()) return false;
    const auto it = object.find(name);
    if (it == object.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    std::string text = it->is_string() ? it->get<std::string>() : it->dump();
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text == "true" || text == "1";
}

bool IsPlainDigest(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

// The digest as the file held it when this run could not turn it back, and whether its keyring
// may still open (locked, not running, no answer). Until the digest is read or replaced, a save
// writes this back as it stands: the entry it refers to must not be orphaned by a save that
// never read it. Guarded by settingsMutex.
std::string unreadDigest;
bool unreadDigestLocked = false;

// Files written by older versions hold the digest in clear; ours is protected. A value that
// cannot be turned back (another user's key, a lost key) means typing the password again.
std::string StoredDigest(const std::string& stored) {
    if (stored.empty() || IsPlainDigest(stored)) return stored;
    platform::SecretLoss loss = platform::SecretLoss::Gone;
    if (std::optional<std::string> digest = platform::UnprotectSecret(stored, &loss))
        return *digest;
    unreadDigest = stored;
    unreadDigestLocked = loss == platform::SecretLoss::Unavailable;
    return std::string();
}

// The protected digest the file holds now, before a save replaces it.
std::string SavedDigest(const Json& root) {
    const Json* user = ReadObject(root, "User");
    return user != nullptr ? ReadString(*user, "PassMd5", std::string()) : std::string();
}

// A keyring entry that no file refers to any more is removed; one that cannot be (the keyring
// is gone or locked) stays behind the keyring's own lock, so the save still counts.
void ForgetKeyringEntry(const std::string& reference) {
    std::string reason;
    if (!platform::ForgetSecret(reference, &reason)) Trace("ForgetSecret", reason);
}

Json& ObjectMember(Json& root, const char* name) {
    Json& member = root[name];
    if (!member.is_object()) member = Json::object();  // keeps its place among the members
    return member;
}

std::optional<Json> LoadSettingsFile() {
    std::string text;
    std::string reason;
    if (ReadSettingsText(settingsFile, text, reason) != platform::FileRead::Read)
        return std::nullopt;
    return ParseSettingsText(text);
}

}  // namespace

void SetSettingsFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    settingsFile = path.empty() ? std::string("config.json") : path;
}

std::string SettingsFile() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return settingsFile;
}

std::optional<Json> ParseSettingsText(const std::string& text) {
    if (!JsonDepthWithinLimit(text)) return std::nullopt;  // corrupt, like text that is not JSON
    Json root = Json::parse(text, nullptr, false);
    if (!root.is_object()) return std::nullopt;
    return root;
}

std::string SettingsShapeProblem(const Json& root) {
    enum class Type { String, Number, Boolean, Object };
    struct Known {
        const char* path;
        Type type;
        bool required;
    };
    // Parents before their members, so that a member is looked up only in an object.
    static const Known known[] = {
        {"/User", Type::Object, true},
        {"/User/Account", Type::String, false},
        {"/User/Url", Type::String, false},
        {"/User/PassMd5", Type::String, false},
        {"/User/Role", Type::String, false},
        {"/User/AutoSignIn", Type::Boolean, false},
        {"/User/Lang", Type::String, false},
        {"/LastLoginTime", Type::Number, true},
        {"/CloseOption", Type::Number, false},
        {"/Links", Type::Object, false},
        {"/Links/Website", Type::String, false},
        {"/Links/SourceCode", Type::String, false},
        {"/Links/HelpPermissions", Type::String, false},
        {"/Links/HelpApi", Type::String, false},
        {"/Notify", Type::Object, false},
        {"/Notify/Desktop", Type::Boolean, false},
        {"/Tls", Type::Object, false},
        {"/Tls/CaFile", Type::String, false},
    };
    if (!root.is_object()) return "its top level is not a JSON object";
    for (const Known& member : known) {
        std::string name;
        const Json* parent = ParentAt(root, member.path, name);
        const Json* value = nullptr;
        if (parent != nullptr) {
            const auto it = parent->find(name);
            if (it != parent->end()) value = &*it;
        }
        if (value == nullptr) {
            if (member.required) return std::string("it has no ") + member.path;
            continue;
        }
        const bool right = (member.type == Type::String && value->is_string()) ||
                           (member.type == Type::Number && value->is_number()) ||
                           (member.type == Type::Boolean && value->is_boolean()) ||
                           (member.type == Type::Object && value->is_object());
        if (!right) return std::string(member.path) + " has the wrong type";
    }
    return std::string();
}

bool ApplyUserConfig(const Json& root) {
    unreadDigest.clear();
    unreadDigestLocked = false;
    const int32_t marker = ReadSettingInt(root, "LastLoginTime", 0);
    User.CloseOption = ReadSettingInt(root, "CloseOption", -1);
    if (marker <= 0) return false;

    static const Json none = Json::object();
    const Json* user = ReadObject(root, "User");
    const Json& fields = user != nullptr ? *user : none;
    User.Account = ReadString(fields, "Account", std::string());
    User.Url = ReadString(fields, "Url", std::string());
    User.PassMd5 = StoredDigest(ReadString(fields, "PassMd5", std::string()));
    User.Role = ReadString(fields, "Role", std::string());
    User.AutoSignIn = ReadSettingBool(fields, "AutoSignIn");
    User.Lang = ReadString(fields, "Lang", "zh_cn");
    User.RememberMe = true;
    return true;
}

bool StoreUserConfig(Json& root, std::string* error) {
    const bool remember = User.RememberMe.load();
    std::string digest;
    if (remember && !User.PassMd5.empty()) {
        // Never an empty digest written as if saved: the next start could not sign in.
        std::string fallback;
        std::optional<std::string> sealed =
            platform::ProtectSecret(User.PassMd5, error, SavedDigest(root), &fallback);
        if (!sealed) return false;
        if (!fallback.empty()) Trace("ProtectSecret", "the key file protects it: " + fallback);
        digest = std::move(*sealed);
    } else if (remember && !unreadDigest.empty() && SavedDigest(root) == unreadDigest) {
        digest = unreadDigest;
    }
    if (!root.is_object()) root = Json::object();
    // The order of these writes is the member order of a file written for the first time.
    ObjectMember(root, "User")["Account"] = remember ? User.Account : "";
    ObjectMember(root, "User")["Url"] = remember ? User.Url : "";
    ObjectMember(root, "User")["PassMd5"] = digest;
    ObjectMember(root, "User")["Role"] = remember ? User.Role : "";
    if (remember) {
        root["LastLoginTime"] = platform::Now();
    } else {
        root["LastLoginTime"] = 0;
    }
    ObjectMember(root, "User")["AutoSignIn"] = remember ? User.AutoSignIn.load() : false;
    ObjectMember(root, "User")["Lang"] = remember ? User.Lang : "";
    root["CloseOption"] = remember ? User.CloseOption : -1;
    return true;
}

std::string SettingsText(const Json& root) {
    // Texts typed by the user are UTF-8 already; a stray invalid byte must not stop the save.
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool LoadUserConfig() {
    try {
        std::lock_guard<std::mutex> lock(settingsMutex);
        // A missing, unreadable or corrupt file reads like an empty one: every default.
        const std::optional<Json> root = LoadSettingsFile();
        return ApplyUserConfig(root ? *root : Json::object());
    } catch (...) {
        return false;
    }
}

namespace {

// The file as it stands before a rewrite, under settingsMutex: false, with the reason, when it
// cannot be read or may not be replaced; corrupt when it is there but holds no settings (root
// stays empty then). `target` is the file the rewrite replaces: through a link, its target,
// found once so that setting a corrupt target aside leaves the link to the new one.
bool ReadForRewrite(Json& root, bool& corrupt, std::string& target, std::string& reason) {
    std::string text;
    corrupt = false;
    std::optional<std::string> found = platform::SaveTarget(settingsFile, reason);
    if (!found) return false;
    target = std::move(*found);
    switch (ReadSettingsText(settingsFile, text, reason)) {
        case platform::FileRead::Missing:
            return true;
        case platform::FileRead::Refused:
        case platform::FileRead::Failed:
            return false;
        case platform::FileRead::Read:
            if (std::optional<Json> parsed = ParseSettingsText(text)) {
                root = std::move(*parsed);
            } else {
                corrupt = true;
            }
            return true;
    }
    return false;
}

std::optional<Json> LoadSettingsFileLocked() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return LoadSettingsFile();
}

// Runs a rewrite of the settings file: false, with the reason in *error, when it did not
// happen or threw.
bool Rewrite(std::string* error, const std::function<bool(std::string& reason)>& rewrite) {
    std::string reason;
    try {
        if (rewrite(reason)) return true;
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "unexpected error";
    }
    if (error != nullptr) *error = reason;
    return false;
}

}  // namespace

bool SaveUserConfig(std::string* error) {
    return Rewrite(error, [](std::string& reason) {
        std::lock_guard<std::mutex> lock(settingsMutex);
        Json root = Json::object();
        bool corrupt = false;
        std::string target;
        if (!ReadForRewrite(root, corrupt, target, reason)) return false;
        const std::string previous = SavedDigest(root);
        // What can fail before the settings file is touched comes first, so that such a
        // failure leaves the file as it was.
        if (!StoreUserConfig(root, &reason)) return false;
        const std::string stored = SavedDigest(root);
        // A file we cannot read as settings is set aside, never overwritten.
        const bool written = (!corrupt || platform::SetFileAside(target, &reason)) &&
                             platform::WriteFileAtomically(target, SettingsText(root), &reason);
        // Only the entry that the file on disk refers to is kept.
        if (stored != previous) ForgetKeyringEntry(written ? previous : stored);
        return written;
    });
}

bool SavedDigestLocked() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return unreadDigestLocked && !unreadDigest.empty();
}

std::optional<std::string> ReadSavedDigestAgain() {
    std::string stored;
    {
        std::lock_guard<std::mutex> lock(settingsMutex);
        stored = unreadDigest;
    }
    if (stored.empty()) return std::nullopt;
    // Outside the lock: the keyring may wait for its prompt.
    platform::SecretLoss loss = platform::SecretLoss::Gone;
    std::optional<std::string> digest = platform::UnprotectSecret(stored, &loss);
    if (!digest) {
        std::lock_guard<std::mutex> lock(settingsMutex);
        if (unreadDigest == stored) unreadDigestLocked = loss == platform::SecretLoss::Unavailable;
    }
    return digest;
}

std::optional<std::string> SettingsFileRefusal() {
    try {
        std::lock_guard<std::mutex> lock(settingsMutex);
        std::string reason;
        if (!platform::SaveTarget(settingsFile, reason)) return reason;
        std::string text;
        if (ReadSettingsText(settingsFile, text, reason) == platform::FileRead::Refused)
            return reason;
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

void ForgetUnrememberedDigest() {
    if (User.RememberMe.load()) return;
    try {
        std::lock_guard<std::mutex> lock(settingsMutex);
        const std::optional<Json> root = LoadSettingsFile();
        if (root) ForgetKeyringEntry(SavedDigest(*root));
    } catch (...) {
        // Signing out goes on; the entry stays behind the keyring's lock.
    }
}

std::string ReadSettingText(const std::string& slashPath, const std::string& fallback) {
    try {
        const std::optional<Json> root = LoadSettingsFileLocked();
        if (!root) return fallback;
        std::string name;
        const Json* parent = ParentAt(*root, slashPath, name);
        return parent != nullptr ? ReadString(*parent, name, fallback) : fallback;
    } catch (...) {
        return fallback;
    }
}

std::string SettingsCaFile() {
    const std::string name = ReadSettingText("/Tls/CaFile", "");
    if (name.empty() || name.front() == '/') return name;
    const std::string file = SettingsFile();
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? name : file.substr(0, slash + 1) + name;
}

std::optional<bool> ReadSettingFlag(const std::string& slashPath) {
    try {
        const std::optional<Json> root = LoadSettingsFileLocked();
        if (!root) return std::nullopt;
        std::string name;
        const Json* parent = ParentAt(*root, slashPath, name);
        if (parent == nullptr) return std::nullopt;
        const auto it = parent->find(name);
        if (it == parent->end() || !it->is_boolean()) return std::nullopt;
        return it->get<bool>();
    } catch (...) {
        return std::nullopt;
    }
}

bool WriteSettingFlag(const std::string& slashPath, bool value, std::string* error) {
    return Rewrite(error, [&](std::string& reason) {
        std::lock_guard<std::mutex> lock(settingsMutex);
        Json root = Json::object();
        bool corrupt = false;
        std::string target;
        if (!ReadForRewrite(root, corrupt, target, reason) || corrupt) {
            // The next save of the sign-in sets such a file aside; a choice in a menu must
            // not overwrite it.
            if (corrupt) reason = settingsFile + ": not a settings file";
            return false;
        }
        Json* node = &root;
        size_t start = !slashPath.empty() && slashPath[0] == '/' ? 1 : 0;
        for (size_t slash; (slash = slashPath.find('/', start)) != std::string::npos;
             start = slash + 1) {
            Json& child = (*node)[slashPath.substr(start, slash - start)];
            if (!child.is_object()) child = Json::object();
            node = &child;
        }
        (*node)[slashPath.substr(start)] = value;
        return platform::WriteFileAtomically(target, SettingsText(root), &reason);
    });
}

}  // namespace plenko
