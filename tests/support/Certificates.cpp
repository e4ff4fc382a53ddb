/*
 * Makes PEM certificates and keys by running the openssl command as a child process and waiting
 * for it. The makers first fix the pair of file names, then build an argument list around the
 * shared key options and hand it to RunOpenssl. As that returns only after openssl has ended well,
 * the files can be used as soon as a maker returns. A signed certificate takes two runs, a request
 * and its signing, and the files of its authority must exist by then.
 */
#include "support/Certificates.h"

#include "support/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace testsupport {

// Takes off the last four characters without looking at them, so the name must end in ".pem":
// "a/cert.pem" gives "a/cert-key.pem".
std::string KeyFileOf(const std::string& certFile) {
    return certFile.substr(0, certFile.size() - std::string(".pem").size()) + "-key.pem";
}

namespace {

// Runs openssl with `args`; its chatter stays out of the test output, its exit status says
// enough. Throws std::runtime_error when it fails.
void RunOpenssl(std::vector<std::string> args, const std::string& folder) {
    // The program name becomes argv[0]. It goes in before the pointers are taken, since argv
    // points into these strings and a later insert could move them.
    args.insert(args.begin(), "openssl");
    const std::vector<char*> argv = PointersTo(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // The return value is itself the error number, so the message below is made from rc and not
    // from errno.
    int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error(std::string("cannot run openssl: ") + strerror(rc));
    int status = 0;
    // A signal may interrupt the wait while openssl still runs; only that case is tried again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid for openssl failed");
    }
    // An openssl ended by a signal counts as failed too. After the insert above, args[1] is the
    // subcommand, such as "req" or "x509".
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("openssl " + args[1] + " failed in " + folder);
}

// Only works out the two paths; openssl creates the files later.
CertPair PairIn(const std::string& folder, const std::string& name) {
    const std::string certFile = (std::filesystem::path(folder) / (name + ".pem")).string();
    return CertPair{certFile, KeyFileOf(certFile)};
}

// With -nodes the key is written unencrypted, so openssl does not stop to ask for a passphrase.
const std::vector<std::string> kNewEcKey = {"-newkey", "ec", "-pkeyopt",
                                            "ec_paramgen_curve:prime256v1", "-nodes"};

}  // namespace

CertPair MakeSelfSignedCertificate(const std::string& folder, const std::string& name,
                                   const std::string& altNames) {
    const CertPair pair = PairIn(folder, name);
    std::vector<std::string> args = {"req", "-x509"};
    args.insert(args.end(), kNewEcKey.begin(), kNewEcKey.end());
    args.insert(args.end(),
                {"-days", "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=" + altNames,
                 "-keyout", pair.keyFile, "-out", pair.certFile});
    RunOpenssl(args, folder);
    return pair;
}

CertPair MakeCertificateAuthority(const std::string& folder, const std::string& name) {
    const CertPair pair = PairIn(folder, name);
    std::vector<std::string> args = {"req", "-x509"};
    args.insert(args.end(), kNewEcKey.begin(), kNewEcKey.end());
    // The name is part of the subject, so authorities made under different names can be told apart
    // by their issuer name.
    args.insert(args.end(), {"-days", "2", "-subj", "/CN=Plenko Test CA " + name, "-addext",
                             "basicConstraints=critical,CA:TRUE", "-addext",
                             "keyUsage=critical,keyCertSign,cRLSign", "-keyout", pair.keyFile,
                             "-out", pair.certFile});
    RunOpenssl(args, folder);
    return pair;
}

CertPair MakeSignedCertificate(const std::string& folder, const std::string& name,
                               const CertPair& ca, const std::string& altNames) {
    const CertPair pair = PairIn(folder, name);
    // The helper files stay beside the certificate: "server" gives server.pem.csr and
    // server.pem.ext.
    const std::string request = pair.certFile + ".csr";
    std::vector<std::string> args = {"req", "-new"};
    args.insert(args.end(), kNewEcKey.begin(), kNewEcKey.end());
    // The request carries neither lifetime nor alternative names; the signing run below sets both.
    args.insert(args.end(), {"-subj", "/CN=localhost", "-keyout", pair.keyFile, "-out", request});
    RunOpenssl(args, folder);
    const std::string extensions = pair.certFile + ".ext";
    {
        std::FILE* file = std::fopen(extensions.c_str(), "w");
        if (file == nullptr) throw std::runtime_error("cannot write " + extensions);
        std::fprintf(file, "basicConstraints=CA:FALSE\nsubjectAltName=%s\n", altNames.c_str());
        // Closing flushes the text to the file before openssl opens it.
        std::fclose(file);
    }
    // The serial number file of the authority is created when there is none yet, so the first
    // signing needs no preparation.
    RunOpenssl({"x509", "-req", "-in", request, "-CA", ca.certFile, "-CAkey", ca.keyFile,
                "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", pair.certFile},
               folder);
    return pair;
}

}  // namespace testsupport
