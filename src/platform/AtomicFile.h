// The one save path for files the user must not lose: a temporary file in the same folder,
// written, flushed, synced, made readable by the user alone (0600), then renamed over the old.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

enum class FileRead {
    Missing,  // nothing under that name
    Read,     // the whole content
    Refused,  // not a regular file (a FIFO, a device, a folder) or larger than the limit
    Failed,   // the open or the read failed
};

// Reads a regular file of at most maxBytes whole. The open never waits (a FIFO under that name
// must not hang the caller) and what is not a regular file is never read; a link is followed.
// The reason says what was refused or failed.
FileRead ReadFileCapped(const std::string& path, size_t maxBytes, std::string& content,
                        std::string& reason);

// The file a save of path replaces: path itself when it is missing or a regular file of the
// user's; the target of a link when the link is the user's and its target a regular file of
// the user's that no one else may write (dotfiles kept elsewhere). Nothing, with the reason,
// for anything else: a FIFO, a device, another user's file, a link to nothing or to a file
// that is not the user's alone. Such a file is never replaced, renamed or written.
std::optional<std::string> SaveTarget(const std::string& path, std::string& reason);

// Replaces SaveTarget(path) with the content: false with the reason in *error, the previous
// file untouched then. Through a link the target is replaced in its own folder and the link
// stays.
bool WriteFileAtomically(const std::string& path, const std::string& content, std::string* error);

// Moves SaveTarget(path) out of the way to the first free name of its own name followed by
// .bak, .bak.1, .bak.2 ... and returns that name; an existing file is never replaced. Nothing,
// with the reason in *error, when the move fails or may not be made.
std::optional<std::string> SetFileAside(const std::string& path, std::string* error);

// Test-only: when set and returning a non-empty text, the save fails with that reason after
// the temporary file was written, before the rename.
void SetWriteFaultForTesting(std::function<std::string(const std::string& path)> fault);

}  // namespace platform
