/*
 * Reads files whole under a size limit, replaces them by way of a temporary file, and moves them
 * aside under a free name. Saving and setting aside both ask SaveTarget first which file may be
 * touched, and go on with the name it returns, which differs from the caller's when that is a
 * link. The content is complete and flushed under the temporary name before the rename, so a
 * failure up to then leaves the old file as it was. Failures come back as a reason text built from
 * errno. The only state shared between calls is the injected write fault, guarded by its own
 * mutex.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {
namespace {

std::mutex faultMutex;
std::function<std::string(const std::string&)> writeFault;

std::string Reason(const std::string& operation, const std::string& what, int error) {
    return operation + " " + what + ": " + std::generic_category().message(error);
}

// Gives the folder in which the temporary file is made, since a rename works only within one file
// system: "/a/b.txt" gives "/a", "/b.txt" gives "/" and a bare "b.txt" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One write may take fewer bytes than asked, so the loop goes on from where the last one stopped.
// On false, errno still holds the cause, and the caller must copy it before its next system call.
bool WriteAll(int fd, const std::string& content) {
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself survive a crash; a failure here no longer endangers the content.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The temporary file, its flush and the rename over target; `requested` is the name the caller
// gave, for the injected fault.
bool WriteOver(const std::string& path, const std::string& requested, const std::string& content,
               std::string* error) {
    auto fail = [error](std::string reason) {
        if (error != nullptr) *error = std::move(reason);
        return false;
    };
    const std::string folder = FolderOf(path);
    // For /a/b.json this is /a/.b.json.XXXXXX. mkostemp replaces the six X in place, hence the
    // writable copy with its own terminating null.
    std::string pattern = folder + "/." + NameOf(path) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp opens with O_CREAT | O_EXCL and mode 0600.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fail(Reason("create temporary file in", folder, errno));
    const std::string temporary(name.data());

    // For every failure once the temporary file exists: removes it, then reports. The reason is
    // built before the unlink, which may change errno.
    auto discard = [&](std::string reason) {
        ::unlink(temporary.c_str());
        return fail(std::move(reason));
    };

    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        // Kept because close may overwrite errno.
        const int e = errno;
        ::close(fd);
        return discard(Reason("set mode of", temporary, e));
    }
    if (!WriteAll(fd, content)) {
        const int e = errno;
        ::close(fd);
        return discard(Reason("write", temporary, e));
    }
    // Must come before the rename: otherwise a crash could leave the final name on a file whose
    // data never reached the disk.
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        return discard(Reason("flush", temporary, e));
    }
    if (::close(fd) != 0) return discard(Reason("close", temporary, errno));

    std::function<std::string(const std::string&)> fault;
    {
        // Copied under the lock but called outside it, so a slow fault holds up no other save and
        // one that calls SetWriteFaultForTesting does not deadlock.
        std::lock_guard<std::mutex> lock(faultMutex);
        fault = writeFault;
    }
    if (fault) {
        std::string reason = fault(requested);
        if (!reason.empty()) return discard(std::move(reason));
    }

    // Replaces the old file in one step: whoever opens the path gets either the old content or the
    // new, never a part.
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return discard(Reason("rename " + temporary + " to", path, errno));
    SyncFolder(folder);
    return true;
}

bool OthersMayWrite(const struct stat& info) {
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

// Content is filled only for FileRead::Read and empty for every other result. Missing leaves the
// reason as the caller passed it.
FileRead ReadFileCapped(const std::string& path, size_t maxBytes, std::string& content,
                        std::string& reason) {
    content.clear();
    // Looked at before the open: opening some devices already does something.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return FileRead::Missing;
        reason = Reason("open", path, errno);
        return FileRead::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = path + ": not a regular file";
        return FileRead::Refused;
    }
    const std::string tooLarge = path + ": larger than " + std::to_string(maxBytes / 1024) + " KiB";
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        reason = tooLarge;
        return FileRead::Refused;
    }
    // O_NONBLOCK: what was swapped in since the stat cannot make the open wait either.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return FileRead::Missing;
        reason = Reason("open", path, errno);
        return FileRead::Failed;
    }
    FileRead outcome = FileRead::Read;
    // Checked again on the open descriptor, because the name may lead to another file than the one
    // the first stat saw.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = path + ": not a regular file";
        outcome = FileRead::Refused;
    }
    char chunk[16384];
    // Content never exceeds maxBytes, so the subtraction below cannot wrap. With a limit of 20000,
    // a first read of 16384 leaves room for 3616 bytes, and a next read of 3617 is refused.
    while (outcome == FileRead::Read) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = Reason("read", path, errno);
            outcome = FileRead::Failed;
        } else if (n == 0) {
            break;
        } else if (static_cast<size_t>(n) > maxBytes - content.size()) {
            reason = tooLarge;  // it grew since the stat
            outcome = FileRead::Refused;
        } else {
            content.append(chunk, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (outcome != FileRead::Read) content.clear();
    return outcome;
}

std::optional<std::string> SaveTarget(const std::string& path, std::string& reason) {
    struct stat info {};
    // lstat describes a link itself, so the link's own owner can be checked before it is followed.
    if (::lstat(path.c_str(), &info) != 0) {
        // A missing file is its own target, which lets a first save create it.
        if (errno == ENOENT) return path;
        reason = Reason("look at", path, errno);
        return std::nullopt;
    }
    const uid_t me = ::geteuid();
    if (S_ISREG(info.st_mode)) {
        if (info.st_uid == me) return path;
        reason = path + ": another user's file";
        return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) {
        reason = path + ": not a regular file";
        return std::nullopt;
    }
    if (info.st_uid != me) {
        reason = path + ": a link of another user's";
        return std::nullopt;
    }
    // realpath allocates the result with malloc, so free must release it. A link that leads to
    // nothing fails here.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) {
        reason = Reason("follow the link", path, errno);
        return std::nullopt;
    }
    const std::string target(resolved.get());
    // From here on info describes the link's target, no longer the link.
    if (::stat(target.c_str(), &info) != 0) {
        reason = Reason("look at", target, errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = path + ": a link to " + target + ", which is not a regular file";
        return std::nullopt;
    }
    // The write bits count only for a file reached through a link: one with mode 0664 is refused
    // here, while the user's own regular file directly under path was accepted above whatever its
    // mode.
    if (info.st_uid != me || OthersMayWrite(info)) {
        reason = path + ": a link to " + target + ", which is not the user's alone";
        return std::nullopt;
    }
    return target;
}

bool WriteFileAtomically(const std::string& path, const std::string& content, std::string* error) {
    auto fail = [error](std::string reason) {
        if (error != nullptr) *error = std::move(reason);
        return false;
    };
    // A path ending in a slash would leave NameOf with an empty name.
    if (path.empty() || path.back() == '/') return fail("write: no file name given");
    std::string refusal;
    const std::optional<std::string> target = SaveTarget(path, refusal);
    if (!target) return fail(std::move(refusal));
    return WriteOver(*target, path, content, error);
}

// Through a link it is the target that gets renamed, and the returned name lies beside the target;
// the link stays and then points to nothing.
std::optional<std::string> SetFileAside(const std::string& requested, std::string* error) {
    std::string refusal;
    const std::optional<std::string> target = SaveTarget(requested, refusal);
    if (!target) {
        if (error != nullptr) *error = std::move(refusal);
        return std::nullopt;
    }
    const std::string& path = *target;
    // Far more than anyone keeps; a bound keeps a folder full of them from looping long.
    constexpr int kMaxAsideNames = 10000;
    // Once cleared it stays so for the remaining names; the name being tried then goes on to the
    // hard link below instead of being skipped.
    bool noReplaceRename = true;
    for (int n = 0; n < kMaxAsideNames; ++n) {
        const std::string aside =
            path + ".bak" + (n == 0 ? std::string() : "." + std::to_string(n));
        if (noReplaceRename) {
            if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
                return aside;
            if (errno == EEXIST) continue;
            if (errno != EINVAL && errno != ENOSYS) {
                if (error != nullptr) *error = Reason("rename " + path + " to", aside, errno);
                return std::nullopt;
            }
            noReplaceRename = false;  // the file system cannot refuse to replace in a rename
        }
        // A hard link under the new name fails when that name is taken, like the rename above.
        if (::link(path.c_str(), aside.c_str()) != 0) {
            if (errno == EEXIST) continue;
            if (error != nullptr) *error = Reason("link " + path + " to", aside, errno);
            return std::nullopt;
        }
        // Between link and unlink the file has both names, so its content is reachable throughout.
        // If the old name cannot be removed, the new one is taken back and the file stays where it
        // was.
        if (::unlink(path.c_str()) != 0) {
            const int e = errno;
            ::unlink(aside.c_str());
            if (error != nullptr) *error = Reason("remove", path, e);
            return std::nullopt;
        }
        return aside;
    }
    // Reached only when all 10000 names were taken, from .bak and .bak.1 up to .bak.9999.
    if (error != nullptr)
        *error = "set aside " + path + ": every name up to " + path + ".bak." +
                 std::to_string(kMaxAsideNames - 1) + " is taken";
    return std::nullopt;
}

// Holds for the whole process until replaced; an empty function switches the fault off. A save
// that has already copied the previous one still uses that.
void SetWriteFaultForTesting(std::function<std::string(const std::string& path)> fault) {
    std::lock_guard<std::mutex> lock(faultMutex);
    writeFault = std::move(fault);
}

}  // namespace platform
