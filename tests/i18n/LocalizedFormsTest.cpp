/*
 * Switches the language of small test windows and checks what follows: captions, hints, named
 * texts, Qt's own texts, the default locale, the layout direction and mirrored positions. A test
 * writes its catalogues into a temporary folder, opens TestForms under the class names it needs
 * and calls ApplyLanguage on one of them; each LanguageChanged call that results is noted in
 * hookLog. The open forms and the current language are shared by the whole process, so the fixture
 * resets them around each test. The order in which forms are created matters, because the oldest
 * open one is the main form, whose switch reaches further than that of the others.
 */
#include "i18n/LocalizedForms.h"
#include "strings/StringsUnit.h"
#include "support/CleanState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using i18n::TLocalizedForm;
using StringsUnit::TextId;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::vector<std::string> hookLog;  // "<class>:<code>" for every LanguageChanged call

// A window with a few named children of the kinds the windows use, at fixed places.
class TestForm : public QWidget, public TLocalizedForm {
public:
    // The class name passed in becomes the first part of the catalogue keys, so this one class can
    // play several windows.
    explicit TestForm(const std::string& className) : TLocalizedForm(this, className) {
        setWindowTitle("窗口");
        resize(200, 100);
        // Each child gets the form or the panel as its parent, so Qt deletes it with the window;
        // the pointers below own nothing.
        label = new QLabel("标签", this);
        label->setObjectName("LabelNote");
        label->setGeometry(10, 5, 50, 20);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        panel = new QWidget(this);
        // A second level with its own width: the button must be mirrored within these 80 pixels,
        // not within the form's 200.
        panel->setGeometry(100, 30, 80, 40);
        button = new QPushButton("登录", panel);
        button->setObjectName("BitBtnLogin");
        button->setGeometry(5, 5, 20, 20);
        // The edit below lacks this mark, so its translated hint must not appear as a tooltip.
        button->setProperty("hintIsToolTip", true);
        edit = new QLineEdit("地址", this);
        edit->setObjectName("EditAddress");
        menu = new QMenu("菜单", this);
        menu->setObjectName("PopupMenu");
        langItem = menu->addAction("English");
        langItem->setObjectName("MenuItemLangEn");
        langItem->setProperty("hint", "en");
        // The catalogue has an entry for this very hint, which must be ignored because of this
        // mark.
        langItem->setProperty("hintIsData", true);
        tray = new QSystemTrayIcon(this);
        tray->setObjectName("TrayIcon");
    }

    void LanguageChanged(const std::string& code) override {
        // Noted on entry, so the log keeps the order in which the forms were told.
        hookLog.push_back(ClassName() + ":" + code);
        TLocalizedForm::LanguageChanged(code);
    }

    QLabel* label;
    QWidget* panel;
    QPushButton* button;
    QLineEdit* edit;
    QMenu* menu;
    QAction* langItem;
    QSystemTrayIcon* tray;
};

// Some entries are here to be tested for more than their text. The first key is in mixed case and
// must still match, the main form has a label but no button or caption, and the last translation
// swaps %s and %d, which must get it refused.
const char* kEnglish = R"(msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"

msgctxt "TLoginForm.Caption"
msgid "窗口"
msgstr "Sign in"

msgctxt "tloginform.labelnote.caption"
msgid "标签"
msgstr "Note"

msgctxt "tloginform.bitbtnlogin.caption"
msgid "登录"
msgstr "Log in"

msgctxt "tloginform.bitbtnlogin.hint"
msgid "登录提示"
msgstr "Sign in now"

msgctxt "tloginform.editaddress.text"
msgid "地址"
msgstr "Address"

msgctxt "tloginform.editaddress.hint"
msgid "地址提示"
msgstr "Server address"

msgctxt "tloginform.popupmenu.caption"
msgid "菜单"
msgstr "Menu"

msgctxt "tloginform.menuitemlangen.hint"
msgid "en"
msgstr "English words"

msgctxt "tloginform.trayicon.hint"
msgid "托盘"
msgstr "Tray hint"

msgctxt "tmainform.labelnote.caption"
msgid "标签"
msgstr "Main note"

msgctxt "stringsunit.rsappname"
msgid "Plenko桌面提醒工具"
msgstr "Plenko Desktop Notifier"

msgctxt "stringsunit.rsnextpage"
msgid "下一页"
msgstr "Next"

msgctxt "stringsunit.rspopwindowtitle"
msgid "新的条目: %s [%d]"
msgstr "New items: %d [%s]"
)";

class LocalizedFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TLocalizedForm::ResetForTesting();
        TLocalizedForm::SetCatalogueFolders({dir_.Path().string()});
        // Has to match the file name that WriteCatalogue uses.
        TLocalizedForm::SetCatalogueName("plenko-test");
        hookLog.clear();
    }
    void TearDown() override { TLocalizedForm::ResetForTesting(); }

    // Puts the file where the lookup expects it: languages/<code>/ below the catalogue folder set
    // in SetUp.
    void WriteCatalogue(const std::string& code, const std::string& content) {
        const auto folder = dir_.Path() / "languages" / code;
        std::filesystem::create_directories(folder);
        WriteFile((folder / "plenko-test.po").string(), content);
    }

    testsupport::CleanState clean_;
    TempDir dir_{false};
};

TEST_F(LocalizedFormsTest, SwitchTranslatesEveryOpenFormAndTheNamedTexts) {
    WriteCatalogue("en", kEnglish);
    // login is created first and is therefore the main form. about must be declared after login:
    // it is destroyed first and leaves its parent, whereas a login destroyed earlier would delete
    // a child that lives on the stack.
    TestForm login("TLoginForm"), main("TMainForm"), about("TAboutForm");
    about.setParent(&login, Qt::Dialog);  // a window of its own, with its own keys
    main.ApplyLanguage("en");  // from a form that is not the main one: texts change everywhere

    EXPECT_EQ(login.windowTitle(), "Sign in");
    EXPECT_EQ(login.label->text(), "Note");
    EXPECT_EQ(login.button->text(), "Log in");
    EXPECT_EQ(login.button->property("hint").toString(), "Sign in now");
    EXPECT_EQ(login.button->toolTip(), "Sign in now");  // marked hintIsToolTip
    EXPECT_EQ(login.edit->text(), "Address");
    EXPECT_EQ(login.edit->property("hint").toString(), "Server address");
    EXPECT_EQ(login.edit->toolTip(), "");
    EXPECT_EQ(login.menu->title(), "Menu");
    EXPECT_EQ(login.langItem->property("hint").toString(), "en");  // data, never translated
    EXPECT_EQ(login.tray->toolTip(), "Tray hint");
    EXPECT_EQ(main.label->text(), "Main note");
    EXPECT_EQ(main.button->text(), "登录");  // nothing in the catalogue for it
    EXPECT_EQ(main.windowTitle(), "窗口");
    // There are no taboutform keys. If the pass over login also went into its child window, this
    // label would read "Note".
    EXPECT_EQ(about.label->text(), "标签");

    EXPECT_EQ(StringsUnit::Text(TextId::rsappname), "Plenko Desktop Notifier");
    // Taking the swapped placeholders would make a later Format call read its text argument as a
    // number.
    EXPECT_EQ(StringsUnit::Text(TextId::rspopwindowtitle), "新的条目: %s [%d]")
        << "a translation with other placeholders is ignored";
    EXPECT_EQ(TLocalizedForm::CurrentLanguage(), "en");
    EXPECT_EQ(QLocale().name(), "en_US");
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
}

TEST_F(LocalizedFormsTest, MissingCatalogueKeepsTextsWhileTheRestFollows) {
    WriteCatalogue("en", kEnglish);
    TestForm login("TLoginForm");
    login.ApplyLanguage("en");
    hookLog.clear();

    login.ApplyLanguage("zh_cn");  // no Simplified Chinese catalogue here
    // Without a catalogue the texts stay as the last switch left them; they do not return to the
    // defaults.
    EXPECT_EQ(login.label->text(), "Note");
    EXPECT_EQ(StringsUnit::Text(TextId::rsappname), "Plenko Desktop Notifier");
    EXPECT_EQ(TLocalizedForm::CurrentLanguage(), "zh_cn");
    EXPECT_EQ(QLocale().name(), "zh_CN");
    EXPECT_EQ(hookLog, std::vector<std::string>{"TLoginForm:zh_cn"});
}

TEST_F(LocalizedFormsTest, NewCatalogueReplacesThePreviousOne) {
    WriteCatalogue("en", kEnglish);
    WriteCatalogue("zh_tw", R"(msgctxt "stringsunit.rsappname"
msgid "Plenko桌面提醒工具"
msgstr "Plenko桌面提醒工具（繁體）"
)");
    TestForm login("TLoginForm");
    login.ApplyLanguage("en");
    login.ApplyLanguage("zh_tw");
    EXPECT_EQ(StringsUnit::Text(TextId::rsappname), "Plenko桌面提醒工具（繁體）");
    // A named text the new catalogue lacks is the default again, not the old language's.
    EXPECT_EQ(StringsUnit::Text(TextId::rsnextpage), StringsUnit::DefaultText(TextId::rsnextpage));
}

TEST_F(LocalizedFormsTest, QtOwnTextsFollowTheLanguage) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The .qm files depend on how Qt was installed, so their absence skips the test instead of
    // failing it.
    if (!QFileInfo::exists(folder + "/qtbase_zh_TW.qm")) GTEST_SKIP() << "no Qt translations";
    WriteCatalogue("zh_tw",
                   "msgctxt \"tloginform.labelnote.caption\"\nmsgid \"a\"\nmsgstr \"b\"\n");
    TestForm login("TLoginForm");
    // Taken before the switch, while the source text comes back untranslated. After the reset the
    // same text must return, which shows that the translator was removed again.
    const QString english = QCoreApplication::translate("QPlatformTheme", "Cancel");
    login.ApplyLanguage("zh_tw");
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), english);
    TLocalizedForm::ResetForTesting();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), english);
}

TEST_F(LocalizedFormsTest, UnsupportedCodeIsAnErrorAfterTheCatalogue) {
    struct Case {
        std::string code;
        // A Windows language identifier, such as 1033 for US English.
        int32_t lcid;  // 0: an error
    };
    // Case is ignored and "-" counts as "_", but the code must otherwise match as a whole: "en" is
    // known and "en_US" is not, "jp" is and "ja" is not, and a trailing space is enough to refuse
    // "zh_cn ".
    const std::vector<Case> cases = {
        {"ZH_CN", 2052}, {"zh-CN", 2052}, {"zh_TW", 1028}, {"jp", 1041},
        {"AR", 1025},    {"en", 1033},    {"zh", 0},       {"en_US", 0},
        {"ja", 0},       {"", 0},         {"zh_cn ", 0},   {"zh.cn", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.lcid != 0) {
            EXPECT_EQ(i18n::GetLCIDFromLangCode(c.code), c.lcid);
            continue;
        }
        // Written out instead of EXPECT_THROW because the message is checked too: it must quote
        // the code exactly as it was passed.
        try {
            i18n::GetLCIDFromLangCode(c.code);
            ADD_FAILURE() << "no error";
        } catch (const i18n::LanguageError& error) {
            EXPECT_EQ(
                std::string(error.what()),
                "Language \"" + c.code + "\" not supported. Please add to GetLCIDFromLangCode.");
        }
    }

    // A catalogue for an unknown code is applied; the rest of the switch is not.
    WriteCatalogue("xx", R"(msgctxt "tloginform.labelnote.caption"
msgid "标签"
msgstr "Translated"
)");
    TestForm login("TLoginForm");
    // Gives the failed switch below a valid language to leave in place. There is no "en" catalogue
    // in this test, so the label is still untranslated.
    login.ApplyLanguage("en");
    hookLog.clear();
    // The exception comes after the texts have changed but before the language, the locale and the
    // hooks, so a caller that catches it has new texts under the old language.
    EXPECT_THROW(login.ApplyLanguage("xx"), i18n::LanguageError);
    EXPECT_EQ(login.label->text(), "Translated");
    EXPECT_EQ(TLocalizedForm::CurrentLanguage(), "en");
    EXPECT_EQ(QLocale().name(), "en_US");
    EXPECT_TRUE(hookLog.empty());
}

TEST(RightToLeft, ByTheLanguagePartOfTheCode) {
    struct Case {
        const char* code;
        bool rtl;
    };
    // The part before the separator decides, in any case: "az_Latn" is right to left, "en_ar" is
    // not. Only one cut is made and "-" goes first, so "ar_x-en" becomes "ar_x", which is not a
    // known language.
    const Case cases[] =
        {
            {"ar", true},     {"AR", true},       {"he_IL", true}, {"fa-IR", true},
            {"ur", true},     {"az_Latn", true},  {"ug", true},    {"en", false},
            {"zh_cn", false}, {"zh_tw", false},   {"", false},     {"arx", false},
            {"en_ar", false}, {"ar_x-en", false},  // cut before "-" first: "ar_x"
        };
    for (const Case& c : cases) EXPECT_EQ(i18n::IsRightToLeftLanguage(c.code), c.rtl) << c.code;
}

TEST_F(LocalizedFormsTest, RightToLeftSwitchMirrorsChildrenOnAllLevels) {
    TestForm login("TLoginForm"), main("TMainForm");

    // No catalogue exists for "ar"; the direction follows the code alone.
    login.ApplyLanguage("ar");
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    for (TestForm* form : {&login, &main}) {  // switched in the main window: all of them
        // The mirrored x is the parent's width minus the old x and the child's own width, here
        // 140.
        EXPECT_EQ(form->label->x(), 200 - 10 - 50);
        // Only the horizontal part of the alignment is swapped; the vertical part stays.
        EXPECT_EQ(form->label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        EXPECT_EQ(form->panel->x(), 200 - 100 - 80);
        // Measured in the panel, which is 80 wide: 55.
        EXPECT_EQ(form->button->x(), 80 - 5 - 20);
        EXPECT_EQ(form->button->y(), 5);
    }

    login.ApplyLanguage("he");  // still right to left: no second mirror
    // A second mirror would have put the label back at 10.
    EXPECT_EQ(login.label->x(), 140);

    login.ApplyLanguage("en");
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    for (TestForm* form : {&login, &main}) {
        // Mirroring again restores the start: 200 - 140 - 50 = 10.
        EXPECT_EQ(form->label->x(), 10);
        EXPECT_EQ(form->label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        EXPECT_EQ(form->button->x(), 5);
    }
}

TEST_F(LocalizedFormsTest, OfferedLanguagesNeverMirror) {
    TestForm login("TLoginForm");
    // Codes repeat and alternate, so that a shift that appears only on a later switch is caught as
    // well.
    for (const char* code : {"zh_cn", "zh_tw", "en", "zh_cn", "en", "zh_tw"}) {
        login.ApplyLanguage(code);
        EXPECT_EQ(login.label->x(), 10) << code;
        EXPECT_EQ(login.button->x(), 5) << code;
    }
}

TEST_F(LocalizedFormsTest, MainFormSwitchReachesEveryHookOthersOnlyTheirOwn) {
    TestForm login("TLoginForm"), main("TMainForm");
    // Created between two forms that stay open and destroyed before the switch: it must leave the
    // list of forms, or the switch would call into a deleted object.
    auto gone = std::make_unique<TestForm>("TGoneForm");
    TestForm popup("TPopWindow");
    gone.reset();
    EXPECT_EQ(TLocalizedForm::MainForm(), &login);

    login.ApplyLanguage("en");
    // The forms are told in the order of their creation, without the destroyed one.
    EXPECT_EQ(hookLog,
              (std::vector<std::string>{"TLoginForm:en", "TMainForm:en", "TPopWindow:en"}));

    hookLog.clear();
    // Its class name does not make it the main form; login is older, so only this form's own hook
    // is called.
    main.ApplyLanguage("zh_tw");
    EXPECT_EQ(hookLog, std::vector<std::string>{"TMainForm:zh_tw"});
}

TEST_F(LocalizedFormsTest, MainFormIsTheFirstStillOpen) {
    auto first = std::make_unique<TestForm>("TLoginForm");
    TestForm second("TMainForm");
    EXPECT_EQ(TLocalizedForm::MainForm(), first.get());
    // The role passes to the next oldest form, so code must not hold on to an earlier MainForm()
    // result once a form may have closed.
    first.reset();
    EXPECT_EQ(TLocalizedForm::MainForm(), &second);
    EXPECT_EQ(TLocalizedForm::OpenForms(), std::vector<TLocalizedForm*>{&second});
}

}  // namespace
