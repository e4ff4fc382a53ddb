// The one save path for files the user must not lose: a temporary file in the same folder,
// written, flushed, synced, made readable by the user alone (0600), then renamed over the old.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

// False with the reason in *error; the previous file is untouched then.
bool WriteFileAtomically(const std::string& path, const std::string& content, std::string* error);

// Moves the file out of the way to the first free name of path.bak, path.bak.1, path.bak.2 ...
// and returns that name; an existing file is never replaced. Nothing, with the reason in
// *error, when the move fails.
std::optional<std::string> SetFileAside(const std::string& path, std::string* error);

// Test-only: when set and returning a non-empty text, the save fails with that reason after
// the temporary file was written, before the rename.
void SetWriteFaultForTesting(std::function<std::string(const std::string& path)> fault);

}  // namespace platform
