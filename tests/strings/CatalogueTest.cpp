/*
 * Checks how a translation catalogue is found, read from .po or .mo form and applied to the
 * program's texts. The search tests put empty files into temporary folders, since the search needs
 * no content to pick a file. The reading tests load a fixture or a file written on the spot and
 * look keys up through one helper. Those for .mo compile the same .po fixture with msgfmt and are
 * skipped when that fails. The last test changes texts shared by the whole process, so it resets
 * them before and after.
 */
#include "strings/Catalogue.h"
#include "strings/StringsUnit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using i18n::Catalogue;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace fs = std::filesystem;

namespace {

// Ends in a slash, so a file name can be appended directly.
const std::string kFixtures = std::string(PLENKO_TEST_FIXTURES) + "/i18n/";

// Compiles a fixture with msgfmt into `out`; false when msgfmt is missing or fails.
bool CompileMo(const std::string& po, const std::string& out, const char* endianness = "little") {
    // The single quotes keep a path with spaces in one piece, and msgfmt's messages are dropped so
    // that they do not clutter the test output.
    const std::string command = std::string("msgfmt --endianness=") + endianness + " -o '" + out +
                                "' '" + po + "' 2>/dev/null";
    // The shell also reports a command it cannot find as a nonzero status, so callers see one
    // answer for both kinds of failure and skip.
    return std::system(command.c_str()) == 0;
}

// Creates missing parent folders and leaves an empty file; folders that already exist are no
// error.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    WriteFile(path.string(), "");
}

// Turns a failed lookup into a visible marker, so that a missing key and an empty text stay
// distinct and one comparison serves both present and absent keys.
std::string Text(const Catalogue& catalogue, const std::string& key) {
    const std::string* text = catalogue.Find(key);
    return text == nullptr ? "<missing>" : *text;
}

TEST(CatalogueSearch, FirstExistingCandidateWinsInOrder) {
    // The search list for code "zh_tw", its short form "zh", and the program name "app".
    const std::vector<std::string> order = {
        "zh_tw/app.po",
        "languages/zh_tw/app.po",
        "locale/zh_tw/app.po",
        "locale/zh_tw/LC_MESSAGES/app.po",
        "zh/app.po",
        "languages/zh/app.po",
        "locale/zh/app.po",
        "locale/zh/LC_MESSAGES/app.po",
        "app.zh_tw.po",
        "locale/app.zh_tw.po",
        "languages/app.zh_tw.po",
        "app.zh.po",
        "locale/app.zh.po",
        "languages/app.zh.po",
        "app.po",
    };
    TempDir dir(false);
    const std::string d = dir.Path().string();
    // Adding the files from last to first: each new one is the earliest and must win.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Touch(dir.Path() / *it);
        const auto found = i18n::FindCatalogue({d}, "app", "zh_tw");
        // Has to be an ASSERT, because the next line reads the value.
        ASSERT_TRUE(found.has_value()) << *it;
        EXPECT_EQ(*found, d + "/" + *it);
    }
    // The loop proves the order but would not notice extra candidates; the count does. There are
    // 15: four folders and three file names for each of the two codes, and the bare program name.
    EXPECT_EQ(i18n::CatalogueCandidates(d, "app", "zh_tw", ".po").size(), order.size());
}

// With "en" the short form is the code itself. Listing it twice would give 15 candidates; without
// the seven repeats 8 remain.
TEST(CatalogueSearch, ShortCodeEqualToCodeGivesNoDuplicates) {
    const auto candidates = i18n::CatalogueCandidates("/d", "app", "en", ".mo");
    const std::vector<std::string> expected = {
        "/d/en/app.mo",           "/d/languages/en/app.mo",
        "/d/locale/en/app.mo",    "/d/locale/en/LC_MESSAGES/app.mo",
        "/d/app.en.mo",           "/d/locale/app.en.mo",
        "/d/languages/app.en.mo", "/d/app.mo",
    };
    EXPECT_EQ(candidates, expected);
}

TEST(CatalogueSearch, PoBeforeMoWithinAFolderAndFoldersInOrder) {
    TempDir first(false), second(false);
    const std::string a = first.Path().string(), b = second.Path().string();
    Touch(second.Path() / "languages/en/app.po");

    // A .mo in the first folder beats a .po in the second.
    Touch(first.Path() / "languages/en/app.mo");
    // The second folder holds a .po at the same relative path, yet the first folder is searched
    // for both kinds before the second is looked at.
    EXPECT_EQ(i18n::FindCatalogue({a, b}, "app", "en"), a + "/languages/en/app.mo");

    // Within a folder any .po beats every .mo, even one earlier in the list.
    Touch(first.Path() / "app.po");
    // `app.po` is the last name in the candidate list and `languages/en/app.mo` the second, so one
    // pass over the names trying both endings would pick the wrong file.
    EXPECT_EQ(i18n::FindCatalogue({a, b}, "app", "en"), a + "/app.po");
}

TEST(CatalogueSearch, CodesThatCouldLeaveTheFolderFindNothing) {
    TempDir dir(false);
    const std::string d = dir.Path().string();
    Touch(dir.Path() / "app.po");  // would be found by any acceptable code
    Touch(dir.Path() / "x/app.po");
    // Covers an empty code, parent folders at either end, and both kinds of slash. Files that
    // could match do exist, so an empty answer comes from the code being refused.
    for (const std::string code : {"", "../en", "x/y", "..", "en/..", "a\\b"}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(i18n::CatalogueCandidates(d, "app", code, ".po").empty());
        EXPECT_FALSE(i18n::FindCatalogue({d}, "app", code).has_value());
    }
    // The counterpart: "fr" has no file of its own and falls back to `app.po`, which shows that
    // the file could be found all along.
    EXPECT_EQ(i18n::FindCatalogue({d}, "app", "fr"), d + "/app.po");
}

TEST(CataloguePo, ReadsKeysTextsAndSkipsWhatIsNotATranslation) {
    const auto catalogue = Catalogue::LoadPo(kFixtures + "sample.po");
    ASSERT_TRUE(catalogue.has_value());
    struct Case {
        const char* key;
        const char* text;
    };
    // Holds what must be read as well as what must be left out, so a reader that accepts too much
    // fails just like one that accepts too little.
    const Case cases[] = {
        {"stringsunit.rsappname", "Plenko Desktop Notifier"},
        {"STRINGSUNIT.RSAPPNAME", "Plenko Desktop Notifier"},  // keys ignore letter case
        {"tloginform.labelnote.caption", "First line\nsecond line"},
        {"tloginform.labelescapes.caption", "tab\there \"quoted\" back\\slash AB"},
        {"tmainform.menuitemexit.caption", "Exit"},  // key from the reference line
        {"tmainform.contextwins.caption", "Context"},
        {"tmainform.ignoredreference.caption", "<missing>"},
        {"stringsunit.rslogin", "<missing>"},         // fuzzy
        {"stringsunit.rsloging", "<missing>"},        // untranslated
        {"tmainform.oldlabel.caption", "<missing>"},  // obsolete
    };
    for (const Case& c : cases) EXPECT_EQ(Text(*catalogue, c.key), c.text) << c.key;
    // The five are the distinct keys above that have a text; the second row only repeats the first
    // in capitals.
    EXPECT_EQ(catalogue->Entries().size(), 5u);  // the header is no entry either
    // Keys are stored in lower case, which is what lets a lookup ignore the case of the key it is
    // given.
    for (const auto& entry : catalogue->Entries()) {
        EXPECT_EQ(entry.first.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
    }
}

TEST(CataloguePo, ToleratesWindowsLineEndsAndAByteOrderMark) {
    TempDir dir(false);
    const std::string path = dir.File("crlf.po");
    // The mark stands right before the first keyword, so a reader that kept it would miss
    // `msgctxt` and lose the key. A carriage return left at a line's end would likewise spoil the
    // quoted strings. The hex escape ends at the "m", which is no hex digit.
    WriteFile(path, "\xEF\xBB\xBFmsgctxt \"a.b.caption\"\r\nmsgid \"x\"\r\nmsgstr \"y\"\r\n");
    const auto catalogue = Catalogue::Load(path);
    ASSERT_TRUE(catalogue.has_value());
    EXPECT_EQ(Text(*catalogue, "a.b.caption"), "y");
    // An absent file gives an empty result, not an exception.
    EXPECT_FALSE(Catalogue::LoadPo(dir.File("absent.po")).has_value());
}

TEST(CatalogueMo, ReadsCompiledCatalogueInEitherByteOrder) {
    TempDir dir(false);
    // Whatever the byte order of the machine, one of the two files is in the other one, so a
    // reader that copied words straight from the file would fail in one round.
    for (const char* endianness : {"little", "big"}) {
        SCOPED_TRACE(endianness);
        const std::string mo = dir.File(std::string("sample-") + endianness + ".mo");
        if (!CompileMo(kFixtures + "sample.po", mo, endianness)) GTEST_SKIP() << "no msgfmt";
        const auto catalogue = Catalogue::Load(mo);
        ASSERT_TRUE(catalogue.has_value());
        EXPECT_EQ(Text(*catalogue, "StringsUnit.rsAppName"), "Plenko Desktop Notifier");
        EXPECT_EQ(Text(*catalogue, "tloginform.labelnote.caption"), "First line\nsecond line");
        EXPECT_EQ(Text(*catalogue, "tloginform.labelescapes.caption"),
                  "tab\there \"quoted\" back\\slash AB");
        EXPECT_EQ(Text(*catalogue, "tmainform.contextwins.caption"), "Context");
        EXPECT_EQ(Text(*catalogue, "stringsunit.rslogin"), "<missing>");  // fuzzy
        // Only msgctxt survives compilation: the reference-only entry has no key in a .mo.
        EXPECT_EQ(catalogue->Entries().size(), 4u);
    }
}

// Overwrites four bytes with the lowest byte first: 0x12345678 becomes 78 56 34 12. This matches
// the little-endian file that `CompileMo` makes by default. All four bytes must already lie inside
// `data`.
void PutWord(std::string& data, size_t offset, uint32_t value) {
    for (int b = 0; b < 4; ++b) data[offset + b] = static_cast<char>((value >> (8 * b)) & 0xff);
}

TEST(CatalogueMo, CorruptFileReadsAsNoCatalogue) {
    TempDir dir(false);
    const std::string good = dir.File("good.mo");
    if (!CompileMo(kFixtures + "sample.po", good)) GTEST_SKIP() << "no msgfmt";
    const std::string bytes = ReadFile(good);
    // A .mo header takes 28 bytes, so the header words patched below are sure to exist.
    ASSERT_GT(bytes.size(), 28u);

    struct Case {
        const char* name;
        std::string data;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", ""});
    cases.push_back({"header cut short", bytes.substr(0, 12)});
    cases.push_back({"strings cut off", bytes.substr(0, bytes.size() / 2)});
    std::string badMagic = bytes;
    PutWord(badMagic, 0, 0x12345678u);
    cases.push_back({"bad magic", badMagic});
    std::string hugeCount = bytes;
    // At eight bytes for each table entry, the size of such a table no longer fits into 32 bits,
    // so a check done in 32-bit arithmetic could be passed by mistake.
    PutWord(hugeCount, 8, 0x7fffffffu);
    cases.push_back({"count past the end", hugeCount});
    std::string tablePastEnd = bytes;
    // Close to the top of the 32-bit range: adding 16 gives zero, so a wrapped sum would look like
    // a place inside the file.
    PutWord(tablePastEnd, 12, 0xfffffff0u);
    cases.push_back({"table offset past the end", tablePastEnd});
    std::string stringPastEnd = bytes;
    // Reads the table's offset back from the header. The casts to unsigned matter: a plain char of
    // 0x80 may be negative and would set all the higher bits. The fourth byte is left out, which
    // is enough for a file below 16 MB.
    const uint32_t originals = static_cast<unsigned char>(bytes[12]) |
                               static_cast<unsigned char>(bytes[13]) << 8 |
                               static_cast<unsigned char>(bytes[14]) << 16;
    // A table entry is a length followed by an offset, so the offset sits four bytes in.
    PutWord(stringPastEnd, originals + 4, 0xfffffff0u);  // first string's offset
    cases.push_back({"string offset past the end", stringPastEnd});
    std::string lengthPastEnd = bytes;
    PutWord(lengthPastEnd, originals, 0xfffffff0u);  // first string's length
    cases.push_back({"string length past the end", lengthPastEnd});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("corrupt.mo");
        WriteFile(path, c.data);
        // Calls `LoadMo` directly, so each damaged file reaches the .mo reader whatever its first
        // bytes are.
        EXPECT_FALSE(Catalogue::LoadMo(path).has_value());
    }
}

TEST(CatalogueStrings, AppliesNamedTextsAndRefusesWrongPlaceholders) {
    using StringsUnit::TextId;
    // Clears what an earlier test may have set, because the default texts are part of what is
    // expected below.
    StringsUnit::ResetTexts();
    const auto catalogue = Catalogue::LoadPo(kFixtures + "strings.po");
    ASSERT_TRUE(catalogue.has_value());
    i18n::ApplyToStrings(*catalogue);
    EXPECT_EQ(StringsUnit::Text(TextId::rspagerinfoformat), "%d - %d of %d");
    EXPECT_EQ(StringsUnit::Text(TextId::rsnextpage), "Next");
    // Still the default: a refused text leaves the old one in place and does not stop the others
    // in the same catalogue from being applied.
    EXPECT_EQ(StringsUnit::Text(TextId::rspopwindowtitle), "新的条目: %s [%d]");
    EXPECT_EQ(StringsUnit::Text(TextId::rsappname), StringsUnit::DefaultText(TextId::rsappname));
    StringsUnit::ResetTexts();
}

}  // namespace
