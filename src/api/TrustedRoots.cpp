#include "api/TrustedRoots.h"

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace plenko {

void InitCurlOnce();  // Http.cpp

namespace {

// What tells a changed source from the one parsed: a rewrite changes the time or the size, a
// file put in its place the inode.
struct SourceState {
    bool present = false;
    long long mtimeNs = 0;
    long long size = 0;
    unsigned long long inode = 0;
    bool operator==(const SourceState&) const = default;
};

SourceState StateOf(const std::string& path) {
    SourceState state;
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) return state;
    state.present = true;
    state.mtimeNs =
        static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    state.size = static_cast<long long>(info.st_size);
    state.inode = static_cast<unsigned long long>(info.st_ino);
    return state;
}

struct Sources {
    std::string systemFile;  // the bundle, parsed whole
    std::string systemDir;   // the hashed folder, looked up by subject when a chain needs it
    std::string caFile;      // the user's
};

// libcurl's own defaults, so that the system's roots are the ones a plain libcurl request
// would trust.
const Sources& SystemSources() {
    static const Sources sources = [] {
        Sources s;
        InitCurlOnce();
        CURL* h = curl_easy_init();
        if (h != nullptr) {
            char* file = nullptr;
            char* dir = nullptr;
            if (curl_easy_getinfo(h, CURLINFO_CAINFO, &file) == CURLE_OK && file != nullptr)
                s.systemFile = file;
            if (curl_easy_getinfo(h, CURLINFO_CAPATH, &dir) == CURLE_OK && dir != nullptr)
                s.systemDir = dir;
            curl_easy_cleanup(h);
        }
        if (s.systemFile.empty() && s.systemDir.empty())
            s.systemFile = X509_get_default_cert_file();
        return s;
    }();
    return sources;
}

std::mutex mutex;  // guards everything below
std::string userCaFile;
bool testRootsSet = false;
std::string testRoots;
std::shared_ptr<const TrustedRoots> current;
std::vector<SourceState> currentStates;
std::atomic<long> builds{0};

Sources SourcesLocked() {
    Sources s = testRootsSet ? Sources{testRoots, "", ""} : SystemSources();
    s.caFile = userCaFile;
    return s;
}

// Adds every PEM certificate of `path` to `store` (null: only counts them). "" when at least one
// was read, else the reason for the user.
std::string AddPemFile(const std::string& path, X509_STORE* store) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return path + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return path + ": not a file";
    BIO* bio = BIO_new_file(path.c_str(), "r");
    if (bio == nullptr) {
        const int error = errno;
        ERR_clear_error();
        return path + ": " + (error != 0 ? std::strerror(error) : "cannot be opened");
    }
    int count = 0;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (store == nullptr || X509_STORE_add_cert(store, cert) == 1) ++count;
        X509_free(cert);
    }
    BIO_free(bio);
    // The end of the file shows as an error on OpenSSL's queue; nothing else may see it.
    ERR_clear_error();
    return count > 0 ? std::string() : path + ": holds no PEM certificate";
}

// True when `dir` holds OpenSSL's subject-hash links ("1a2b3c4d.0"), the form in which a root
// can be found by its name without reading the others.
bool IsHashedFolder(const std::string& dir) {
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr) return false;
    bool hashed = false;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() == 10 && name.compare(8, 2, ".0") == 0 &&
            name.find_first_not_of("0123456789abcdef") == 8) {
            hashed = true;
            break;
        }
    }
    closedir(folder);
    return hashed;
}

std::shared_ptr<const TrustedRoots> Build(const Sources& sources) {
    auto roots = std::make_shared<TrustedRoots>();
    roots->store = X509_STORE_new();
    if (roots->store == nullptr) return nullptr;
    // What libcurl sets on the store it would have made: issuers from the store first, and a
    // trusted intermediate or leaf may end a chain.
    X509_STORE_set_flags(roots->store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    // The system's folder holds the same roots as its bundle, each under its subject's hash:
    // a chain then reads and parses only the root it ends in (once; the store keeps it), where
    // the bundle would cost some 20 ms of parsing at the first request. Without such a folder
    // the bundle is parsed whole.
    const bool hashed = !sources.systemDir.empty() && IsHashedFolder(sources.systemDir);
    if (hashed) {
        X509_LOOKUP* lookup = X509_STORE_add_lookup(roots->store, X509_LOOKUP_hash_dir());
        if (lookup != nullptr)
            X509_LOOKUP_add_dir(lookup, sources.systemDir.c_str(), X509_FILETYPE_PEM);
    } else if (!sources.systemFile.empty()) {
        // A machine without the bundle trusts what else there is, as libcurl would.
        X509_STORE_load_file(roots->store, sources.systemFile.c_str());
    }
    if (!sources.caFile.empty()) roots->caFileProblem = AddPemFile(sources.caFile, roots->store);
    ERR_clear_error();
    return roots;
}

}  // namespace

TrustedRoots::~TrustedRoots() {
    X509_STORE_free(store);
}

std::shared_ptr<const TrustedRoots> CurrentTrustedRoots() {
    std::lock_guard<std::mutex> lock(mutex);
    const Sources sources = SourcesLocked();
    // Taken before the parse, so that a change made during it shows at the next request.
    std::vector<SourceState> states = {StateOf(sources.systemFile), StateOf(sources.systemDir),
                                       StateOf(sources.caFile)};
    if (current && states == currentStates) return current;
    std::shared_ptr<const TrustedRoots> built = Build(sources);
    if (!built) return nullptr;
    current = std::move(built);
    currentStates = std::move(states);
    builds.fetch_add(1);
    return current;
}

void SetTrustedCaFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    userCaFile = path;
    current.reset();
}

std::string TrustedCaFile() {
    std::lock_guard<std::mutex> lock(mutex);
    return userCaFile;
}

std::string CaFileProblem(const std::string& path) {
    return AddPemFile(path, nullptr);
}

void SetSystemRootsForTesting(const std::string& pemPath) {
    std::lock_guard<std::mutex> lock(mutex);
    testRootsSet = !pemPath.empty();
    testRoots = pemPath;
    current.reset();
}

long TrustedRootsBuildCount() {
    return builds.load();
}

}  // namespace plenko
