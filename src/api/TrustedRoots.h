// The certificates HTTPS servers are verified against: the system's trusted roots plus the CA
// file the user trusts, parsed once into one OpenSSL store that every request shares, and
// parsed again when a file they come from changes.
#pragma once

#include <memory>
#include <string>

struct x509_store_st;

namespace plenko {

// One parse of the sources. Read-only once built: worker threads and the window thread verify
// against the same store at once.
struct TrustedRoots {
    x509_store_st* store = nullptr;  // never null in a snapshot handed out
    // Why the user's CA file is not part of the store ("" when none is set or it is used).
    std::string caFileProblem;
    TrustedRoots() = default;
    ~TrustedRoots();
    TrustedRoots(const TrustedRoots&) = delete;
    TrustedRoots& operator=(const TrustedRoots&) = delete;
};

// The roots for the next request; null only when no store could be made at all (out of
// memory). Checks the sources' modification times and sizes on every call.
std::shared_ptr<const TrustedRoots> CurrentTrustedRoots();

// The PEM file whose certificates are trusted beside the system's ("" for none). Relative paths
// are taken from the current directory.
void SetTrustedCaFile(const std::string& path);
std::string TrustedCaFile();

// "" when `path` is a readable file with at least one PEM certificate, else why not.
std::string CaFileProblem(const std::string& path);

// Test-only: trust this PEM file instead of the system's roots (empty restores the roots).
void SetSystemRootsForTesting(const std::string& pemPath);

// How many times the store was built in this run (tests and benchmarks).
long TrustedRootsBuildCount();

}  // namespace plenko
