#include "Certificates.h"

#include "Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace testsupport {

std::string KeyFileOf(const std::string& certFile) {
    return certFile.substr(0, certFile.size() - std::string(".pem").size()) + "-key.pem";
}

CertPair MakeSelfSignedCertificate(const std::string& folder, const std::string& name,
                                   const std::string& altNames) {
    const std::string certFile = (std::filesystem::path(folder) / (name + ".pem")).string();
    CertPair pair{certFile, KeyFileOf(certFile)};
    std::vector<std::string> args = {"openssl",
                                     "req",
                                     "-x509",
                                     "-newkey",
                                     "ec",
                                     "-pkeyopt",
                                     "ec_paramgen_curve:prime256v1",
                                     "-nodes",
                                     "-days",
                                     "2",
                                     "-subj",
                                     "/CN=localhost",
                                     "-addext",
                                     "subjectAltName=" + altNames,
                                     "-keyout",
                                     pair.keyFile,
                                     "-out",
                                     pair.certFile};
    const std::vector<char*> argv = PointersTo(args);

    // openssl's chatter stays out of the test output; its exit status says enough.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error(std::string("cannot run openssl: ") + strerror(rc));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid for openssl failed");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !std::filesystem::exists(pair.certFile))
        throw std::runtime_error("openssl could not make a certificate in " + folder);
    return pair;
}

}  // namespace testsupport
