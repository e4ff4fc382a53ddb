#include "app/SettingsLocation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/SettingsText.h"
#include "platform/Trace.h"

namespace {

const QString kFileName = QStringLiteral("config.json");
// Far above any settings file the program writes; a bigger one is not ours.
constexpr off_t kMaxSettingsBytes = 1 << 20;

// Makes the folder and its missing parents; the last one readable by the user alone. A folder
// that is already there keeps the mode its owner gave it.
void MakeFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) return;
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent)) return;
    const QByteArray path = QFile::encodeName(folder);
    // chmod as well: a strict umask must not leave the owner without access either.
    if (::mkdir(path.constData(), S_IRWXU) == 0) ::chmod(path.constData(), S_IRWXU);
}

std::string Errno(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

std::string Parent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// Someone else who can put a file in the folder, or replace one there, could hand this user
// their own settings (their server, their links).
std::string FolderProblem(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return Errno(folder);
    if (info.st_uid != ::getuid() && info.st_uid != 0)
        return "the folder " + folder + " belongs to another user";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "other users can write in the folder " + folder;
    return std::string();
}

std::string FileProblem(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    if (info.st_uid != ::getuid()) return "it belongs to another user";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "other users can write it";
    if (info.st_size > kMaxSettingsBytes) return "it is larger than a settings file";
    return std::string();
}

// Why the file at path (absolute) is not this user's settings file of this program; empty when
// it is. Only reads: never blocks on a FIFO, never follows a link without checking its target.
std::string ForeignSettingsProblem(const std::string& path) {
    std::string problem = FolderProblem(Parent(path));
    if (!problem.empty()) return problem;
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) return Errno(path);
    if (S_ISLNK(link.st_mode)) {
        char target[PATH_MAX];
        if (::realpath(path.c_str(), target) == nullptr) return Errno(path);
        problem = FolderProblem(Parent(target));
        if (!problem.empty()) return "it links to " + std::string(target) + ", and " + problem;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Errno(path);
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) != 0) {
        problem = Errno(path);
    } else {
        problem = FileProblem(info);
    }
    if (problem.empty()) {
        text.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        text.resize(done);
    }
    ::close(fd);
    if (!problem.empty()) return problem;
    const std::optional<plenko::Json> root = plenko::ParseSettingsText(text);
    if (!root) return "it is not a JSON object";
    problem = plenko::SettingsShapeProblem(*root);
    return problem.empty() ? problem : "it is not this program's settings file: " + problem;
}

}  // namespace

QString ChooseSettingsFile(const QString& settingsDir) {
    if (!settingsDir.isEmpty()) {
        const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(settingsDir));
        MakeFolder(folder);
        return QDir(folder).absoluteFilePath(kFileName);
    }
    const QFileInfo here(QDir::current().absoluteFilePath(kFileName));
    if (here.exists() || here.isSymLink()) {
        const std::string path = QFile::encodeName(here.absoluteFilePath()).toStdString();
        const std::string problem = ForeignSettingsProblem(path);
        if (problem.empty()) return here.absoluteFilePath();
        // Left as it is: a file of another program or of another user is never ours to change.
        plenko::Trace("settings file", path + " is not used: " + problem);
    }

    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/plenko-notifier");
    MakeFolder(folder);
    return QDir(folder).absoluteFilePath(kFileName);
}
