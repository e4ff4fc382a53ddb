// An installed program (<root>/usr/bin/plenko-notifier) has no catalogues beside it; the
// search must reach those installed under <root>/usr/share/plenko-notifier/languages.
#include "strings/Catalogue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Builds an installed tree in a fresh temporary root for each test. root_ must stay declared
// before the two paths, because members are initialised in declaration order and both are made
// from it.
class InstalledCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(bin_);
        // Only the parent is made here: the recursive copy creates languages_ itself, but not the
        // folders above it.
        fs::create_directories(languages_.parent_path());
        fs::copy(PLENKO_SOURCE_LANGUAGES, languages_, fs::copy_options::recursive);
    }

    std::optional<std::string> Find(const std::string& lang) const {
        return i18n::FindCatalogue(i18n::DefaultCatalogueFolders(bin_.string()), "plenko-notifier",
                                   lang);
    }

    testsupport::TempDir root_{false};
    const fs::path bin_ = root_.Path() / "usr/bin";
    const fs::path languages_ = root_.Path() / "usr/share/plenko-notifier/languages";
};

TEST_F(InstalledCatalogueTest, FindsEachLanguageUnderTheInstalledShareFolder) {
    for (const char* lang : {"en", "zh_tw", "zh_cn"}) {
        const std::optional<std::string> found = Find(lang);
        ASSERT_TRUE(found.has_value()) << lang;
        // Compares which file is meant, not how its path is spelt, so a result that goes through
        // ".." still matches.
        EXPECT_TRUE(fs::equivalent(*found, languages_ / lang / "plenko-notifier.po")) << *found;
    }
    const std::optional<i18n::Catalogue> english = i18n::Catalogue::Load(*Find("en"));
    ASSERT_TRUE(english.has_value());
    const std::string* name = english->Find("stringsunit.rsappname");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, "Plenko Desktop Notifier");
}

TEST_F(InstalledCatalogueTest, ACatalogueBesideTheProgramStillComesFirst) {
    // The same catalogue now lies in both places with equal contents, so only the file's identity,
    // checked at the end, tells which one the search chose.
    const fs::path beside = bin_ / "languages/en/plenko-notifier.po";
    fs::create_directories(beside.parent_path());
    fs::copy_file(languages_ / "en/plenko-notifier.po", beside);

    const std::optional<std::string> found = Find("en");
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(fs::equivalent(*found, beside)) << *found;
}

}  // namespace
