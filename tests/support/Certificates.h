// Throw-away self-signed certificates for HTTPS tests, made with the openssl command.
#pragma once

#include <string>

namespace testsupport {

struct CertPair {
    std::string certFile, keyFile;
};

// Writes NAME.pem and NAME-key.pem into `folder`: CN localhost, the subject alternative names
// given, valid for two days. The certificate can serve as its own CA for a test trust store.
// Throws std::runtime_error when openssl cannot make it.
CertPair MakeSelfSignedCertificate(const std::string& folder, const std::string& name = "cert",
                                   const std::string& altNames = "IP:127.0.0.1,DNS:localhost");

// A certificate authority for a test: NAME.pem (CA:TRUE, may sign certificates) and NAME-key.pem.
CertPair MakeCertificateAuthority(const std::string& folder, const std::string& name);

// A server certificate NAME.pem for CN localhost and `altNames`, signed by `ca`, with its key
// NAME-key.pem; not a CA itself, so only a store holding `ca` verifies it.
CertPair MakeSignedCertificate(const std::string& folder, const std::string& name,
                               const CertPair& ca,
                               const std::string& altNames = "IP:127.0.0.1,DNS:localhost");

// The key file MakeSelfSignedCertificate wrote beside `certFile`.
std::string KeyFileOf(const std::string& certFile);

}  // namespace testsupport
