// Throw-away self-signed certificates for HTTPS tests, made with the openssl command.
#pragma once

#include <string>

namespace testsupport {

struct CertPair {
    std::string certFile, keyFile;
};

// Writes cert.pem and key.pem into `folder`: CN localhost, SAN IP:127.0.0.1 and DNS:localhost,
// valid for two days. The certificate can serve as its own CA for a test trust store.
CertPair MakeSelfSignedCertificate(const std::string& folder);

}  // namespace testsupport
