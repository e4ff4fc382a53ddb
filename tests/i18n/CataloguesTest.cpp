// Every translatable text of every window layout and every named text has an entry in each of
// the three catalogues, with the current default as its msgid and a translation that keeps the
// placeholders. A window that gains a text without a translation fails here.
#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "strings/Catalogue.h"
#include "strings/StringsUnit.h"
#include "support/SourceRoot.h"

namespace {

namespace fs = std::filesystem;
using testsupport::SourceRoot;

// What the file says for one key: the source text the translation was made from, and the
// translation.
struct Entry {
    std::string msgid;
    std::string msgstr;
};

// The key -> entry pairs of a .po file whose strings sit on one line each.
std::map<std::string, Entry> ReadPo(const fs::path& path) {
    // Takes the text between the first quote at or after from and the next quote that is not
    // escaped. \n and \t are decoded and any other escaped character stands for itself, so "a\"b"
    // gives a"b.
    auto unquote = [](const std::string& line, size_t from) {
        std::string out;
        for (size_t i = line.find('"', from) + 1; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
                out += line[i] == 'n' ? '\n' : line[i] == 't' ? '\t' : line[i];
            } else {
                out += line[i];
            }
        }
        return out;
    };
    std::map<std::string, Entry> entries;
    std::ifstream in(path);
    std::string line, key;
    while (std::getline(in, line)) {
        if (line.rfind("msgctxt ", 0) == 0) key = unquote(line, 7);
        // The header entry has no msgctxt, so key is still empty and the header is passed over.
        if (line.rfind("msgid ", 0) == 0 && !key.empty()) entries[key].msgid = unquote(line, 5);
        if (line.rfind("msgstr ", 0) == 0 && !key.empty()) {
            entries[key].msgstr = unquote(line, 6);
            // Ends the entry, so that a following one without a msgctxt cannot overwrite it.
            key.clear();
        }
    }
    return entries;
}

// The translatable captions and hints of one Designer file, keyed as the translator looks
// them up; strings marked notr and hints that carry data are left out.
std::map<std::string, std::string> LayoutTexts(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns a map.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    QXmlStreamReader xml(&file);
    // A widget or action whose end tag has not been reached. Its texts wait here by key suffix,
    // since hintIsData may come after the hint it applies to.
    struct Object {
        QString name, widgetClass;
        bool hintIsData = false;
        std::map<std::string, std::string> texts;
    };
    std::vector<Object> objects;
    // The names of the open elements; the last one is the parent of the next start element.
    std::vector<QString> elements;
    std::map<std::string, std::string> result;
    QString formClass, property;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString element = xml.name().toString();
            const QString parent = elements.empty() ? QString() : elements.back();
            elements.push_back(element);
            if (element == "widget" || element == "action") {
                Object object;
                object.name = xml.attributes().value("name").toString();
                object.widgetClass = xml.attributes().value("class").toString();
                objects.push_back(object);
            } else if (element == "property" && (parent == "widget" || parent == "action")) {
                // Only properties directly under a widget or action are noted. Those of list items
                // and layouts leave property empty, so their strings are skipped.
                property = xml.attributes().value("name").toString();
            } else if (element == "bool" && property == "hintIsData" && !objects.empty()) {
                objects.back().hintIsData = xml.readElementText() == "true";
                // readElementText has already consumed the end tag, so the end branch will not see
                // it; without this pop the stack would be one element too deep from here on.
                elements.pop_back();
            } else if (element == "string" && !property.isEmpty() && !objects.empty()) {
                // Read before readElementText, which moves the reader past the start tag and its
                // attributes.
                const bool notr = xml.attributes().value("notr") == QLatin1String("true");
                const std::string text = xml.readElementText().toStdString();
                elements.pop_back();
                if (notr || text.empty()) continue;
                Object& object = objects.back();
                // The outermost widget is the form itself: its caption comes from windowTitle,
                // that of any other object from text, title or plainText.
                const bool top = objects.size() == 1;
                std::string suffix;
                if (top && property == "windowTitle") suffix = "caption";
                if (!top && (property == "text" || property == "title" || property == "plainText"))
                    suffix = object.widgetClass == "QLineEdit" && property == "text" ? "text"
                                                                                     : "caption";
                if (property == "hint") suffix = "hint";
                if (!suffix.empty()) object.texts[suffix] = text;
            }
        } else if (xml.isEndElement()) {
            const QString element = elements.back();
            elements.pop_back();
            // Keeps a later string outside a noted property from being taken for this one.
            if (element == "property") property.clear();
            if (element == "widget" || element == "action") {
                const Object object = objects.back();
                // Popped before the keys are built, so that an empty stack below means this object
                // was the form.
                objects.pop_back();
                for (const auto& [suffix, text] : object.texts) {
                    if (suffix == "hint" && object.hintIsData) continue;
                    std::string key = formClass.toLower().toStdString();
                    // The form's caption has no object name in its key: TLoginForm gives
                    // "tloginform.caption", while its BitBtnLogin gives
                    // "tloginform.bitbtnlogin.caption".
                    if (!objects.empty() || suffix != "caption")
                        key += "." + object.name.toLower().toStdString();
                    result[key + "." + suffix] = text;
                }
            }
        } else if (xml.isCharacters() && !elements.empty() && elements.back() == "class" &&
                   formClass.isEmpty()) {
            // Only the first class element counts; later ones, such as those of custom widgets,
            // find formClass filled. It has to come before the widgets, whose keys start with it.
            formClass = xml.text().toString().trimmed();
        }
    }
    // A syntax error also ends the loop above, and the texts after it would otherwise go missing
    // unnoticed.
    EXPECT_FALSE(xml.hasError()) << path << ": " << xml.errorString().toStdString();
    return result;
}

// Gathers the defaults the catalogues are held against, from the layouts and the named texts. When
// two layouts give the same key, merge keeps the one already there.
std::map<std::string, std::string> AllDefaults() {
    std::map<std::string, std::string> defaults;
    for (const auto& item : fs::directory_iterator(SourceRoot() / "src" / "ui"))
        if (item.path().extension() == ".ui") defaults.merge(LayoutTexts(item.path()));
    for (int i = 0; i < StringsUnit::kTextCount; ++i) {
        const auto id = static_cast<StringsUnit::TextId>(i);
        defaults[StringsUnit::Key(id)] = StringsUnit::DefaultText(id);
    }
    return defaults;
}

// Checks the layout reader on a real form, as a text it overlooked would never be asked of the
// catalogues. A missing key makes at() throw, which fails the test.
TEST(LayoutTextsTest, FindsCaptionsHintsAndTitlesButNotDataOrNotr) {
    const auto texts = LayoutTexts(SourceRoot() / "src" / "ui" / "LoginFormUnit.ui");
    EXPECT_EQ(texts.at("tloginform.caption"), "Plenko桌面提醒工具");
    EXPECT_EQ(texts.at("tloginform.bitbtnlogin.caption"), "登录");
    EXPECT_EQ(texts.at("tloginform.editusername.hint"), "用户名");
    EXPECT_EQ(texts.at("tloginform.menuitemlangen.caption"), "English");
    EXPECT_EQ(texts.count("tloginform.menuitemlangen.hint"), 0u);   // a language code
    EXPECT_EQ(texts.count("tloginform.labelresult1.caption"), 0u);  // notr: set in code
}

// The parameter is the name of the language's folder under "languages".
class CatalogueTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CatalogueTest, HasEveryTextWithItsDefaultAndPlaceholders) {
    const std::string lang = GetParam();
    const fs::path path = SourceRoot() / "languages" / lang / "plenko-notifier.po";
    const auto entries = ReadPo(path);
    // The program's own reader must take the file as well.
    const auto catalogue = i18n::Catalogue::LoadPo(path.string());
    // Fatal, because the catalogue is dereferenced in the loop below.
    ASSERT_TRUE(catalogue.has_value()) << path;

    const auto defaults = AllDefaults();
    // More than the named texts alone, so at least one layout text was found; otherwise a wrong
    // folder or extension could pass unnoticed.
    ASSERT_GT(defaults.size(), static_cast<size_t>(StringsUnit::kTextCount));
    // Goes from the defaults to the file only: an entry whose key no longer exists in the program
    // is not reported.
    for (const auto& [key, text] : defaults) {
        const auto found = entries.find(key);
        if (found == entries.end()) {
            ADD_FAILURE() << lang << ": no entry for " << key << " (\"" << text << "\")";
            continue;
        }
        // A default changed in the program without its catalogue entry being updated shows up
        // here.
        EXPECT_EQ(found->second.msgid, text) << lang << ": stale msgid for " << key;
        EXPECT_FALSE(found->second.msgstr.empty()) << lang << ": untranslated " << key;
        EXPECT_TRUE(StringsUnit::SamePlaceholders(text, found->second.msgstr))
            << lang << ": placeholders of " << key;
        // The defaults are themselves Simplified Chinese, so this catalogue must repeat them
        // exactly.
        if (lang == "zh_cn") {
            EXPECT_EQ(found->second.msgstr, text) << key;
        }
        // Compared with what ReadPo found, so the two readers have to agree on unescaping as well
        // as on keys.
        const std::string* loaded = catalogue->Find(key);
        EXPECT_TRUE(loaded && *loaded == found->second.msgstr) << lang << ": reader on " << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, CatalogueTest, ::testing::Values("zh_cn", "zh_tw", "en"));

}  // namespace
