// Reading a whole file through C stdio, and splitting it into lines as std::getline would.
#include "strings/WholeFile.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <vector>

#include "support/TempDir.h"

namespace {

using testsupport::TempDir;

// The data file holds 40009 bytes: 40000 letters, one of them replaced by NUL, then 2 bytes of
// line end, 3 of a byte order mark and 4 of " end". Comparing whole strings shows that neither the
// NUL nor the CR LF cuts or changes the text.
TEST(WholeFileTest, ReadsEveryByteOrSaysWhyNot) {
    TempDir dir(false);
    // Past one read chunk, with NUL bytes and no final line end.
    std::string bytes(40000, 'x');
    bytes[7] = '\0';
    // The space before "end" also ends the last hex escape; without it the letter e would be read
    // as a further hex digit.
    bytes += "\r\n\xEF\xBB\xBF end";
    testsupport::WriteFile(dir.File("data"), bytes);
    testsupport::WriteFile(dir.File("empty"), "");

    const i18n::WholeFile data = i18n::ReadWholeFile(dir.File("data"));
    EXPECT_EQ(data.error, 0);
    EXPECT_TRUE(data.opened);
    EXPECT_EQ(data.text, bytes);

    const i18n::WholeFile empty = i18n::ReadWholeFile(dir.File("empty"));
    EXPECT_EQ(empty.error, 0);
    EXPECT_EQ(empty.text, "");

    struct Case {
        const char* what;
        std::string path;
        std::uintmax_t limit;
        int error;
        // Tells a path that could not be opened from one that opened and failed afterwards, as a
        // folder does.
        bool opened;
    };
    const std::vector<Case> failures = {
        {"missing", dir.File("none"), UINTMAX_MAX, ENOENT, false},
        {"a folder", dir.Path().string(), UINTMAX_MAX, EISDIR, true},
        {"one byte over the limit", dir.File("data"), bytes.size() - 1, EFBIG, true},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        const i18n::WholeFile file = i18n::ReadWholeFile(c.path, c.limit);
        EXPECT_EQ(file.error, c.error);
        EXPECT_EQ(file.opened, c.opened);
        // A failed read hands back no partial text.
        EXPECT_EQ(file.text, "");
    }
    // The limit is inclusive: 40009 passes here, while 40008 gave EFBIG above.
    EXPECT_EQ(i18n::ReadWholeFile(dir.File("data"), bytes.size()).text, bytes) << "at the limit";
}

// A line feed ends a line and does not separate two, so "one\n" is one line and empty text is
// none. The carriage return stays part of its line.
TEST(WholeFileTest, LinesAreThoseGetlineGives) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"\n", {""}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"one\n\ntwo\r\n", {"one", "", "two\r"}},
        {"\n\nlast", {"", "", "last"}},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<std::string> lines;
        i18n::ForEachLine(text, [&](std::string line) { lines.push_back(std::move(line)); });
        EXPECT_EQ(lines, expected) << testing::PrintToString(text);
    }
}

}  // namespace
