/*
 * Collects a file chunk by chunk until a short read, and reports failure as an errno value with
 * the text emptied, so a caller never gets partial content.
 */
#include "strings/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace i18n {

WholeFile ReadWholeFile(const std::string& path, std::uintmax_t maxBytes) {
    WholeFile file;
    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
    if (!in) {
        file.error = errno != 0 ? errno : EIO;
        return file;
    }
    file.opened = true;
    char chunk[16384];
    while (true) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, in.get());
        // Tested before the append, so the text never outgrows maxBytes; a file of exactly
        // maxBytes still passes.
        if (file.text.size() + got > maxBytes) {
            file.error = EFBIG;
            file.text.clear();
            return file;
        }
        file.text.append(chunk, got);
        // End of file and a read error both give a short chunk; ferror below tells them apart.
        if (got < sizeof chunk) break;
    }
    if (std::ferror(in.get())) {
        // A folder opens but cannot be read (EISDIR).
        file.error = errno != 0 ? errno : EIO;
        file.text.clear();
    }
    return file;
}

}  // namespace i18n
