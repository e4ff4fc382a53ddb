// The login window through its real widgets: input checks, placeholders, the digest, the check
// boxes, remembered and automatic sign-in against the stand-in, language switches, closing.
#include <sys/stat.h>
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <filesystem>

#include "api/WebAddresses.h"
#include "support/Standin.h"
#include "ui/AboutUnit.h"
#include "ui/login/LoginFixture.h"

using StringsUnit::TextId;
using namespace logintest;

namespace {

class LoginWindowTest : public WindowFixture {
protected:
    // Creates and shows the login window, as the program does at start.
    TLoginForm* ShowLogin() {
        login = Make<TLoginForm>();
        mainWindow = Make<QWidget>();
        // Has to come before show(): an automatic sign-in can begin there, and its success is what
        // makes this widget visible.
        login->SetMainWindow(mainWindow);
        login->show();
        return login;
    }

    // T can be any QObject class, so menu actions are found as well as widgets. A missing child is
    // reported by name with EXPECT, since GoogleTest's ASSERT macros cannot be used in a function
    // that returns a value.
    template <typename T = QWidget>
    T* Find(const char* name) const {
        T* child = login->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    // The placeholder is real text in the field, not Qt's own placeholderText. An unfilled field
    // is therefore recognised by its text being equal to this property.
    QString HintOf(const char* name) const { return Edit(name)->property("hint").toString(); }
    QPushButton* Button() const { return Find<QPushButton>("BitBtnLogin"); }
    QPlainTextEdit* Memo() const { return Find<QPlainTextEdit>("MemoMessager"); }
    QCheckBox* Box(const char* name) const { return Find<QCheckBox>(name); }

    // setText emits textChanged, so the digest follows as it does for typing, but the focus stays
    // where it was and no placeholder is cleared or put back on the way.
    void Fill(const QString& address, const QString& account, const QString& password) {
        Edit("EditAddress")->setText(address);
        Edit("EditUsername")->setText(account);
        Edit("EditPassword")->setText(password);
    }
    // Returns true at once when no sign-in is running, and false if one is still running after 15
    // seconds. The event loop turns meanwhile.
    bool WaitForSignInEnd() {
        return QTest::qWaitFor([this] { return !login->SignInRunning(); }, 15000);
    }

    TLoginForm* login = nullptr;
    // Owned by the fixture, like login. It becoming visible is the tests' sign that a sign-in
    // succeeded.
    QWidget* mainWindow = nullptr;
};

TEST_F(LoginWindowTest, FirstShowPutsPlaceholdersAndTitle) {
    ShowLogin();
    EXPECT_EQ(login->windowTitle(), Q(TextId::rsappname) + " " + Version(2));
    EXPECT_TRUE(
        HintOf("EditAddress").contains(QString::fromStdString(web::ExampleServerAddress())));
    for (const char* name : {"EditAddress", "EditUsername", "EditPassword"})
        EXPECT_EQ(Edit(name)->text(), HintOf(name)) << name;
    // No settings file exists in the fresh folder, so this literal and the ticked menu item below
    // pin Simplified Chinese as the starting language.
    EXPECT_EQ(HintOf("EditUsername"), "用户名");
    // The password placeholder starts masked: only leaving the field empty unmasks it.
    EXPECT_EQ(Edit("EditPassword")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Memo()->isHidden());
    EXPECT_TRUE(Find<QAction>("MenuItemLangZHCN")->isChecked());
    EXPECT_EQ(Find<QLabel>("LabelResult1")->text().toStdString(), web::ProductHostName());
    EXPECT_FALSE(login->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(LoginWindowTest, PlaceholdersFollowRealFocusAndColour) {
    ShowLogin();
    // The watcher records only focus events that arrive after Watch, so it is attached before the
    // window is activated.
    FocusReasons reasons;
    QLineEdit* user = Edit("EditUsername");
    QLineEdit* pass = Edit("EditPassword");
    reasons.Watch(user);
    // Grey marks a placeholder and black marks typed text; the colour is how the user tells them
    // apart.
    EXPECT_EQ(user->palette().color(QPalette::Text), QColor(0x80, 0x80, 0x80));

    // The window system's activation hands the first field the focus: that is entering it.
    ASSERT_TRUE(Activate(login));
    ASSERT_EQ(FocusName(), "EditUsername");
    EXPECT_EQ(reasons.LastIn(user), Qt::ActiveWindowFocusReason);
    TypeKeys(login, "demo");
    EXPECT_EQ(user->text(), "demo");
    EXPECT_EQ(user->palette().color(QPalette::Text), QColor(Qt::black));

    // Tab leaves a filled field alone and empties the placeholder of the one it enters.
    PressTab(login);
    ASSERT_EQ(FocusName(), "EditPassword");
    EXPECT_EQ(user->text(), "demo");
    EXPECT_EQ(pass->text(), "");
    // Leaving the password empty brings its hint back and unmasks it, because a masked hint could
    // not be read. Going back in below must mask the field again before anything is typed.
    PressTab(login);
    EXPECT_EQ(pass->text(), "密码");
    EXPECT_EQ(pass->echoMode(), QLineEdit::Normal);
    PressTab(login, true);
    EXPECT_EQ(pass->text(), "");
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    TypeKeys(login, "pw");
    // The digest is up to date after the last key, with no click and no change of focus needed.
    EXPECT_EQ(login->LoginPassMd5, plenko::Md5Hex("pw"));
}

// One way of moving the focus into a field and out of it again, as the user does it.
struct FocusWay {
    const char* name;
    const char* field;
    // Plain function pointers suffice because the lambdas capture nothing; both windows are passed
    // in. The test runs enter and leave twice in turn, so enter has to work from wherever leave
    // ends.
    void (*enter)(TLoginForm* login, QWidget* other);
    void (*leave)(TLoginForm* login, QWidget* other);
};

class LoginFocusWayTest : public LoginWindowTest, public ::testing::WithParamInterface<FocusWay> {};

TEST_P(LoginFocusWayTest, EnteringClearsThePlaceholderAndLeavingPutsItBack) {
    const FocusWay& way = GetParam();
    ShowLogin();
    auto* other = Make<QWidget>();
    other->show();
    ASSERT_TRUE(Activate(login));
    QLineEdit* field = Edit(way.field);
    const QString hint = HintOf(way.field);
    // Activation already puts the focus in the account field, so the case for that field starts by
    // leaving it. That way each case begins outside its field with the hint showing.
    if (QApplication::focusWidget() == field) way.leave(login, other);
    ASSERT_NE(FocusName(), way.field);
    ASSERT_EQ(field->text(), hint);

    way.enter(login, other);
    // An ASSERT inside a way's lambda ends just that lambda, so the focus is checked again here
    // before the text is judged.
    ASSERT_EQ(FocusName(), way.field);
    EXPECT_EQ(field->text(), "");
    way.leave(login, other);
    EXPECT_NE(FocusName(), way.field);
    // First round: nothing was typed, so the hint returns. The second round below types "demo" and
    // expects it to survive the leaving.
    EXPECT_EQ(field->text(), hint);

    way.enter(login, other);
    TypeKeys(login, "demo");
    EXPECT_EQ(field->text(), "demo");
    way.leave(login, other);
    EXPECT_EQ(field->text(), "demo");
}

// The ways rely on where activation leaves the focus. For TabKey it is in EditUsername, one Tab
// reaches EditPassword, and Shift+Tab goes back.
INSTANTIATE_TEST_SUITE_P(
    Ways, LoginFocusWayTest,
    ::testing::Values(FocusWay{"WindowActivation", "EditUsername",
                               [](TLoginForm* login, QWidget*) { ASSERT_TRUE(Activate(login)); },
                               [](TLoginForm*, QWidget* other) { ASSERT_TRUE(Activate(other)); }},
                      FocusWay{"TabKey", "EditPassword",
                               [](TLoginForm* login, QWidget*) { PressTab(login); },
                               [](TLoginForm* login, QWidget*) { PressTab(login, true); }},
                      FocusWay{"MouseClick", "EditAddress",
                               [](TLoginForm* login, QWidget*) {
                                   ClickAt(login->findChild<QWidget*>("EditAddress"));
                               },
                               [](TLoginForm* login, QWidget*) {
                                   ClickAt(login->findChild<QWidget*>("EditUsername"));
                               }},
                      FocusWay{"Call", "EditPassword",
                               [](TLoginForm* login, QWidget*) {
                                   login->findChild<QWidget*>("EditPassword")->setFocus();
                               },
                               [](TLoginForm* login, QWidget*) {
                                   login->findChild<QWidget*>("BitBtnLogin")->setFocus();
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

struct InputCase {
    const char* name;
    // "<hint>" is a marker that the test swaps for the field's current hint, which can be read
    // only once the window exists.
    QString address, account, password;
    std::optional<TextId> message;  // nothing: the check passes and a sign-in starts
};

class LoginInputTest : public LoginWindowTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(LoginInputTest, ChecksInOrderAndStartsOnlyWhenFilled) {
    const InputCase& c = GetParam();
    ShowLogin();
    // Placeholders left in a field read as that field's own hint.
    auto resolve = [this](const QString& text, const char* edit) {
        return text == "<hint>" ? HintOf(edit) : text;
    };
    Fill(resolve(c.address, "EditAddress"), resolve(c.account, "EditUsername"),
         resolve(c.password, "EditPassword"));
    QTest::mouseClick(Button(), Qt::LeftButton);
    // A refused input leaves no trace beyond the message: no worker, an enabled button and an
    // account in User that is still empty.
    if (c.message) {
        EXPECT_TRUE(Memo()->isVisible());
        EXPECT_EQ(Memo()->toPlainText(), Q(*c.message));
        EXPECT_FALSE(login->SignInRunning());
        EXPECT_TRUE(Button()->isEnabled());
        EXPECT_EQ(plenko::User.Account, "");
    } else {
        EXPECT_FALSE(Memo()->isVisible());
        // Checked straight after the click, without waiting for an outcome. The fixture's
        // tear-down aborts the transfer and joins the worker before the window goes.
        EXPECT_TRUE(login->SignInRunning());
        EXPECT_FALSE(Button()->isEnabled());
        EXPECT_EQ(Button()->text(), Q(TextId::rsloging));
        EXPECT_EQ(plenko::User.Account, c.account.toStdString());
    }
}

// With several fields unfilled, just the first in the order address, account, password is named.
// An account typed as "用户名" equals the hint and so counts as unfilled. Nothing is trimmed: "   ",
// " " and " " pass the check and start a sign-in for the account " ".
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginInputTest,
    ::testing::Values(
        InputCase{"AllPlaceholders", "<hint>", "<hint>", "<hint>", TextId::rsrequireplenkoaddress},
        InputCase{"EmptyAddressFirst", "", "", "", TextId::rsrequireplenkoaddress},
        InputCase{"AccountTypedAsPlaceholder", "http://127.0.0.1:1", "用户名", "x",
                  TextId::rsrequireusername},
        InputCase{"PasswordEmpty", "http://127.0.0.1:1", "demo", "", TextId::rsrequirepassword},
        InputCase{"PasswordPlaceholder", "http://127.0.0.1:1", "demo", "<hint>",
                  TextId::rsrequirepassword},
        InputCase{"BlanksCountAsFilled", "   ", " ", " ", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginWindowTest, EnterClicksTheLoginButton) {
    ShowLogin();
    // The key goes to the account field, not to the button. The address message shows that Return
    // was passed on and ran the same check as a click.
    QTest::keyClick(Edit("EditUsername"), Qt::Key_Return);
    EXPECT_TRUE(Memo()->isVisible());
    EXPECT_EQ(Memo()->toPlainText(), Q(TextId::rsrequireplenkoaddress));
}

// typed is what stands in the address field, used is what ends up in User.Url.
struct SchemeCase {
    const char* name;
    const char* typed;
    const char* used;
};

class LoginSchemeTest : public LoginWindowTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(LoginSchemeTest, PrefixesHttpWhenTheSchemeIsNotExactlyLowerCase) {
    ShowLogin();
    Fill(GetParam().typed, "demo", "demo123");
    QTest::mouseClick(Button(), Qt::LeftButton);
    EXPECT_EQ(plenko::User.Url, GetParam().used);
    // The prefix goes into User.Url alone; the field keeps what the user typed.
    EXPECT_EQ(Edit("EditAddress")->text(), GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginSchemeTest,
    ::testing::Values(SchemeCase{"NoScheme", "127.0.0.1:1", "http://127.0.0.1:1"},
                      SchemeCase{"CapitalScheme", "HTTP://127.0.0.1:1",
                                 "http://HTTP://127.0.0.1:1"},
                      SchemeCase{"Http", "http://127.0.0.1:1", "http://127.0.0.1:1"},
                      SchemeCase{"Https", "https://127.0.0.1:1", "https://127.0.0.1:1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginWindowTest, SavedDigestIsSentUntilThePasswordFieldChanges) {
    WriteSavedSignIn("http://127.0.0.1:1", "demo", "demo123", false, "");
    ShowLogin();
    const std::string saved = plenko::Md5Hex("demo123");
    // The field holds the 32 hex digits of the digest, not the password, which is not stored.
    // Masking hides the difference from the user.
    EXPECT_EQ(Edit("EditPassword")->text().toStdString(), saved);
    EXPECT_EQ(Edit("EditPassword")->echoMode(), QLineEdit::Password);

    QTest::mouseClick(Button(), Qt::LeftButton);
    // An untouched field must send the saved digest as it is; digesting it again would give
    // Md5Hex(saved) and the server would compare the wrong value.
    EXPECT_EQ(plenko::User.PassMd5, saved);
    // The login button is disabled while a sign-in runs, so the second click below would do
    // nothing before this one has ended.
    ASSERT_TRUE(WaitForSignInEnd());

    // Restoring the same characters still counts as typing them: the field's text is digested.
    QLineEdit* pass = Edit("EditPassword");
    // QLineEdit emits textChanged only when the text differs, so setting the same 32 characters
    // directly would go unnoticed. Cutting to 31 and restoring makes two real changes.
    pass->setText(pass->text().chopped(1));
    pass->setText(QString::fromStdString(saved));
    QTest::mouseClick(Button(), Qt::LeftButton);
    EXPECT_EQ(plenko::User.PassMd5, plenko::Md5Hex(saved));
}

TEST_F(LoginWindowTest, TypedPasswordIsDigested) {
    ShowLogin();
    // The two Chinese characters take three bytes each in UTF-8, so seven bytes are digested. A
    // conversion to another encoding on the way from the field would give a different digest.
    Fill("http://127.0.0.1:1", "demo", "密码1");
    EXPECT_EQ(login->LoginPassMd5, plenko::Md5Hex("密码1"));
    QTest::mouseClick(Button(), Qt::LeftButton);
    EXPECT_EQ(plenko::User.PassMd5, plenko::Md5Hex("密码1"));
}

// The state of both boxes before and after one click on the box named by clicked.
struct BoxCase {
    const char* name;
    bool rememberBefore, autoBefore;
    const char* clicked;
    bool rememberAfter, autoAfter;
};

class LoginBoxTest : public LoginWindowTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(LoginBoxTest, AutomaticSignInImpliesRemembering) {
    const BoxCase& c = GetParam();
    ShowLogin();
    // Puts both boxes into their starting state; the click further down is the step under test.
    Box("CheckBoxRememberMe")->setChecked(c.rememberBefore);
    Box("CheckBoxAutoSignIn")->setChecked(c.autoBefore);
    Box(c.clicked)->click();
    EXPECT_EQ(Box("CheckBoxRememberMe")->isChecked(), c.rememberAfter);
    EXPECT_EQ(Box("CheckBoxAutoSignIn")->isChecked(), c.autoAfter);
    // User's flags follow the boxes at once, without a sign-in or a save.
    EXPECT_EQ(plenko::User.RememberMe.load(), c.rememberAfter);
    EXPECT_EQ(plenko::User.AutoSignIn.load(), c.autoAfter);
}

// No row ends with automatic sign-in on and remembering off. Ticking the first ticks the second,
// and clearing the second clears the first, while the other two clicks change one box.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginBoxTest,
    ::testing::Values(
        BoxCase{"UncheckRememberClearsAuto", true, true, "CheckBoxRememberMe", false, false},
        BoxCase{"CheckAutoChecksRemember", false, false, "CheckBoxAutoSignIn", true, true},
        BoxCase{"CheckRememberAlone", false, false, "CheckBoxRememberMe", true, false},
        BoxCase{"UncheckAutoAlone", true, true, "CheckBoxAutoSignIn", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginWindowTest, RememberedSignInWithoutAutomaticFillsInOnly) {
    WriteSavedSignIn("http://127.0.0.1:1", "demo", "demo123", false, "zh_cn");
    ShowLogin();
    EXPECT_EQ(Edit("EditAddress")->text(), "http://127.0.0.1:1");
    EXPECT_EQ(Edit("EditUsername")->text(), "demo");
    EXPECT_EQ(login->LoginPassMd5, plenko::Md5Hex("demo123"));
    // WriteSavedSignIn writes no flag for this box: a saved sign-in by itself has to bring it up
    // ticked.
    EXPECT_TRUE(Box("CheckBoxRememberMe")->isChecked());
    EXPECT_FALSE(Box("CheckBoxAutoSignIn")->isChecked());
    EXPECT_FALSE(login->SignInRunning());
    EXPECT_TRUE(Button()->isEnabled());
}

TEST_F(LoginWindowTest, AutomaticSignInShowsTheMainWindowAndNotAgainAfterSignOut) {
    testsupport::Standin standin;
    WriteSavedSignIn(standin.BaseUrl(), "demo", "demo123", true, "zh_cn");
    ShowLogin();
    EXPECT_TRUE(Box("CheckBoxRememberMe")->isChecked());
    EXPECT_TRUE(Box("CheckBoxAutoSignIn")->isChecked());
    // Running: no second sign-in can start, yet the caption is the idle one.
    EXPECT_TRUE(login->SignInRunning());
    EXPECT_FALSE(Button()->isEnabled());
    EXPECT_EQ(Button()->text(), Q(TextId::rslogin));

    // The main window appearing means that the whole sign-in went through; the login window must
    // then hide and have its button ready for the next time.
    ASSERT_TRUE(QTest::qWaitFor([this] { return mainWindow->isVisible(); }, 15000));
    EXPECT_FALSE(login->isVisible());
    EXPECT_TRUE(Button()->isEnabled());

    // Back after a sign-out: what was there stays, nothing starts by itself.
    mainWindow->hide();
    // The same window is shown a second time. If each show() started the automatic sign-in, a user
    // who signs out would be signed in again at once.
    login->show();
    EXPECT_EQ(Edit("EditUsername")->text(), "demo");
    EXPECT_FALSE(login->SignInRunning());
}

// --server: the address asked for stands in the field; a remembered automatic sign-in runs
// only when it is to that same server.
TEST_F(LoginWindowTest, GivenAddressIsFilledInAndSignsInOnlyToTheSavedServer) {
    testsupport::Standin standin;
    const std::string bare = standin.BaseUrl().substr(7);  // as typed, without "http://"
    struct Case {
        const char* name;
        std::optional<std::string> savedUrl;  // a remembered automatic sign-in to it
        bool signsIn;
    };
    for (const Case& c : {Case{"first start", std::nullopt, false},
                          Case{"saved for another server", "http://127.0.0.1:1", false},
                          Case{"saved for this server", standin.BaseUrl(), true}}) {
        SCOPED_TRACE(c.name);
        // The folder is fresh for each test but not for each round of this loop, so the file of
        // the round before has to go.
        std::filesystem::remove("config.json");
        if (c.savedUrl) WriteSavedSignIn(*c.savedUrl, "demo", "demo123", true, "zh_cn");
        const std::string before =
            c.savedUrl ? testsupport::ReadFile("config.json") : std::string();
        login = Make<TLoginForm>();
        mainWindow = Make<QWidget>();
        login->SetMainWindow(mainWindow);
        // Given before show(), which fills the field and decides whether the saved sign-in may
        // run.
        login->SetGivenAddress(bare);
        login->show();

        EXPECT_EQ(Edit("EditAddress")->text().toStdString(), bare);
        EXPECT_EQ(login->SignInRunning(), c.signsIn);
        if (c.savedUrl) {
            EXPECT_EQ(Edit("EditUsername")->text(), "demo");
            // The box shows the saved choice even in the round where that choice is not acted on.
            EXPECT_TRUE(Box("CheckBoxAutoSignIn")->isChecked());
        }
        if (c.signsIn) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return mainWindow->isVisible(); }, 15000));
        } else {
            // Nothing was written for the address that was only filled in.
            EXPECT_EQ(c.savedUrl ? testsupport::ReadFile("config.json") : std::string(), before);
            // On a first start, filling in the address must not create a settings file either.
            EXPECT_EQ(std::filesystem::exists("config.json"), c.savedUrl.has_value());
        }
        // The windows are destroyed at the end of each round, while the fixture joins workers only
        // after the test. The sign-in therefore has to be over here.
        ASSERT_TRUE(WaitForSignInEnd());
        while (!windows.empty()) windows.pop_back();
    }
}

TEST_F(LoginWindowTest, TypedSignInWithoutSchemeReachesTheServer) {
    testsupport::Standin standin;
    ShowLogin();
    Fill(QString::fromStdString(standin.BaseUrl()).mid(7), "demo", "demo123");
    QTest::mouseClick(Button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return mainWindow->isVisible(); }, 15000));
    EXPECT_FALSE(login->isVisible());
    EXPECT_EQ(Button()->text(), Q(TextId::rslogin));
}

// fault and password together bring about the failure; message is the text that the memo has to
// begin with.
struct FailureCase {
    const char* name;
    const char* fault;
    const char* password;
    TextId message;
};

class LoginFailureTest : public LoginWindowTest,
                         public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoginFailureTest, ShowsTheMessageAndEnablesTheButtonAgain) {
    testsupport::Standin standin;
    standin.Set("fault", GetParam().fault);
    ShowLogin();
    Fill(QString::fromStdString(standin.BaseUrl()), "demo", GetParam().password);
    QTest::mouseClick(Button(), Qt::LeftButton);
    ASSERT_TRUE(WaitForSignInEnd());
    EXPECT_TRUE(login->isVisible());
    EXPECT_FALSE(mainWindow->isVisible());
    EXPECT_TRUE(Button()->isEnabled());
    EXPECT_EQ(Button()->text(), Q(TextId::rslogin));
    EXPECT_TRUE(Memo()->isVisible());
    // Only the beginning is compared, which leaves room for details after the message.
    EXPECT_TRUE(Memo()->toPlainText().startsWith(Q(GetParam().message)));
}

// A server that answers discovery with something other than JSON is reported as one that cannot be
// connected to, not as a refused sign-in.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginFailureTest,
    ::testing::Values(FailureCase{"WrongPassword", "", "wrong", TextId::rserrorloginfailed},
                      FailureCase{"DiscoveryNotJson", "discovery-html", "demo123",
                                  TextId::rserrorcannotconnectplenko}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginWindowTest, BadSavedLanguageIsShownAndSkipsTheAutomaticSignIn) {
    // The file asks for an automatic sign-in, so it is the language code alone that holds it back.
    WriteSavedSignIn("http://127.0.0.1:1", "demo", "demo123", true, "xx_yy");
    ShowLogin();
    EXPECT_TRUE(Memo()->isVisible());
    EXPECT_EQ(Memo()->toPlainText(),
              "Language \"xx_yy\" not supported. Please add to GetLCIDFromLangCode.");
    EXPECT_FALSE(login->SignInRunning());
    EXPECT_TRUE(Button()->isEnabled());
    EXPECT_TRUE(Box("CheckBoxAutoSignIn")->isChecked());  // shows the saved choice
    // Still usable: a language from the menu works.
    Find<QAction>("MenuItemLangEN")->trigger();
    // No sign-in is running, so the switch reaches User at once.
    EXPECT_EQ(plenko::User.Lang, "en");
}

TEST_F(LoginWindowTest, LanguageSwitchReplacesShownPlaceholdersOnly) {
    ShowLogin();
    // This text differs from the hint, so it counts as typed and has to outlast the switch; the
    // other two fields still show their hints.
    Edit("EditAddress")->setText("http://typed");
    const QString oldUserHint = HintOf("EditUsername");
    Find<QAction>("MenuItemLangEN")->trigger();

    EXPECT_EQ(i18n::TLocalizedForm::CurrentLanguage(), "en");
    EXPECT_NE(HintOf("EditUsername"), oldUserHint);
    // The shown placeholder and the stored hint have to change together. If one stayed behind, the
    // field would later be taken for filled.
    EXPECT_EQ(Edit("EditUsername")->text(), HintOf("EditUsername"));
    EXPECT_EQ(Edit("EditPassword")->text(), HintOf("EditPassword"));
    EXPECT_EQ(Edit("EditAddress")->text(), "http://typed");
    EXPECT_EQ(Edit("EditUsername")->palette().color(QPalette::Text), QColor(0x80, 0x80, 0x80));
    EXPECT_TRUE(Find<QAction>("MenuItemLangEN")->isChecked());
    EXPECT_FALSE(Find<QAction>("MenuItemLangZHCN")->isChecked());
    EXPECT_EQ(login->windowTitle(), Q(TextId::rsappname) + " " + Version(2));
    // Guards the title check above, which would also hold if the catalogue had not been applied
    // and both sides were still Chinese.
    EXPECT_NE(Q(TextId::rsappname), "Plenko桌面提醒工具");
    EXPECT_EQ(plenko::User.Lang, "en");

    // The new placeholder is unfilled as well.
    Edit("EditAddress")->setText("http://127.0.0.1:1");
    QTest::mouseClick(Button(), Qt::LeftButton);
    // The address now passes, so the next check has to stop at the account. Comparing with the old
    // hint would accept the English placeholder as an account name.
    EXPECT_EQ(Memo()->toPlainText(), Q(TextId::rsrequireusername));
}

// Another window whose hook writes User, as the main window's does.
class HookRecorder : public QWidget, public i18n::TLocalizedForm {
public:
    // QWidget is the first base and so is already constructed when the form base receives this.
    HookRecorder() : i18n::TLocalizedForm(this, "HookRecorder") {}
    void LanguageChanged(const std::string& code) override {
        // The base hook still runs, so this window is handled like any other; the recording is
        // added to it.
        TLocalizedForm::LanguageChanged(code);
        codes.push_back(code);
    }
    // One entry for each call, in order, so a repeated call shows as well as a missing one.
    std::vector<std::string> codes;
};

TEST_F(LoginWindowTest, LanguageSwitchDuringSignInReachesUserWhenItEnds) {
    testsupport::Standin standin;
    // The delay keeps the sign-in going long enough for the switch and the checks after it. Both
    // settings are made before the click that starts the requests.
    standin.Set("slowSeconds", "1");
    standin.Set("fault", "all-slow");
    ShowLogin();
    auto* other = Make<HookRecorder>();
    Fill(QString::fromStdString(standin.BaseUrl()), "demo", "demo123");
    QTest::mouseClick(Button(), Qt::LeftButton);
    ASSERT_TRUE(login->SignInRunning());
    Find<QAction>("MenuItemLangZHTW")->trigger();
    // The window itself follows at once; User and the other hooks wait for the worker.
    EXPECT_EQ(login->windowTitle(), Q(TextId::rsappname) + " " + Version(2));
    // The busy button says so in the new language, not with the idle caption of the layout.
    EXPECT_NE(Q(TextId::rsloging), "登录中...");
    EXPECT_EQ(Button()->text(), Q(TextId::rsloging));
    EXPECT_FALSE(Button()->isEnabled());
    EXPECT_NE(HintOf("EditPassword"), "密码");
    // While the worker runs, User keeps its old language and the other window has heard nothing,
    // although the login window is already translated.
    EXPECT_EQ(plenko::User.Lang, "");
    EXPECT_TRUE(other->codes.empty());
    EXPECT_TRUE(Box("CheckBoxAutoSignIn")->isEnabled());
    ASSERT_TRUE(WaitForSignInEnd());
    EXPECT_EQ(plenko::User.Lang, "zh_tw");
    // The postponed switch is delivered once, not once at the switch and again at the end.
    EXPECT_EQ(other->codes, std::vector<std::string>{"zh_tw"});
    EXPECT_EQ(Button()->text(), Q(TextId::rslogin));
}

TEST_F(LoginWindowTest, CaptionsFitWhenShownAfterASwitchMadeInAnotherWindow) {
    ShowLogin();
    auto* mainForm = Make<HookRecorder>();  // a switch there runs only its own hook
    login->hide();                          // signed in
    // The login window is hidden and its own hook does not run for this switch, so it has to catch
    // up with the new texts and widths when it is shown again.
    mainForm->ApplyLanguage("en");
    EXPECT_EQ(mainForm->codes, std::vector<std::string>{"en"});
    login->show();  // signed out
    for (const char* name :
         {"CheckBoxRememberMe", "CheckBoxAutoSignIn", "LabelBtnAbout", "LabelBtnLanguage"}) {
        // Found as a plain QWidget because the list mixes check boxes and labels; the text
        // property in the failure message reads from either.
        QWidget* caption = Find(name);
        EXPECT_GE(caption->width(), caption->sizeHint().width())
            << name << " cut: " << caption->property("text").toString().toStdString();
    }
    // Without this, captions still in Chinese would pass the width check and prove nothing.
    EXPECT_NE(Find<QCheckBox>("CheckBoxAutoSignIn")->text(), "自动登录");  // translated
}

TEST_F(LoginWindowTest, ClosingDuringSignInStopsItAndSaves) {
    testsupport::Standin standin;
    // Each answer takes 5 seconds, more than the 4 allowed for closing below, so a close that
    // waited for one would fail the time check.
    standin.Set("slowSeconds", "5");
    standin.Set("fault", "all-slow");
    ShowLogin();
    Box("CheckBoxRememberMe")->click();
    Fill(QString::fromStdString(standin.BaseUrl()), "demo", "demo123");
    QTest::mouseClick(Button(), Qt::LeftButton);
    ASSERT_TRUE(login->SignInRunning());
    // Attached before close(), because the signal may be emitted inside that call and a later spy
    // would miss it.
    QSignalSpy closed(login, &TLoginForm::closed);

    QElapsedTimer clock;
    clock.start();
    login->close();
    EXPECT_LT(clock.elapsed(), 4000);  // the transfer was cut, not waited for
    EXPECT_EQ(closed.count(), 1);
    // By the time close() returns, no worker is left that could still report to this window.
    EXPECT_EQ(worker::TBackgroundWorker::LiveWorkers(), 0);
    const plenko::Json saved = plenko::Json::parse(testsupport::ReadFile("config.json"));
    // Account and address are saved although the sign-in never finished: User received them at the
    // click, and the remember box was ticked.
    EXPECT_EQ(saved["User"]["Account"], "demo");
    EXPECT_EQ(saved["User"]["Url"], standin.BaseUrl());
}

// Settings files this run must never write: a FIFO (which hung the start before any window),
// a link to a device, a huge file, and a link to a saved sign-in that others may change.
struct RefusedFileCase {
    const char* name;
    // Runs in the test's fresh folder before the window exists, so the relative name is the one
    // the window reads.
    void (*make)();  // makes "config.json"
};

// GoogleTest finds this by argument-dependent lookup. Without it a failure would print the raw
// bytes of the struct, which are two pointers.
void PrintTo(const RefusedFileCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedSettingsFileTest : public LoginWindowTest,
                                public ::testing::WithParamInterface<RefusedFileCase> {
protected:
    // What stands under the name: its kind, a link's text, and the content of a regular target.
    static std::string Entry() {
        namespace fs = std::filesystem;
        const fs::path path = "config.json";
        // symlink_status looks at the entry itself and not at a link's target, so replacing a link
        // by a regular file changes the first number.
        std::string entry = std::to_string(static_cast<int>(fs::symlink_status(path).type()));
        if (fs::is_symlink(path)) entry += " -> " + fs::read_symlink(path).string();
        // is_regular_file follows links, so the content of shared.json is included. The FIFO and
        // /dev/zero are not read: one would block without a writer and the other has no end.
        if (fs::is_regular_file(path)) entry += ": " + testsupport::ReadFile("config.json");
        return entry;
    }
};

TEST_P(RefusedSettingsFileTest, IsSaidAtStartAndTheSignInGoesOnWithoutSaving) {
    testsupport::Standin standin;
    GetParam().make();
    // Taken before the window starts, so that a change made at start or at closing shows in the
    // last comparison.
    const std::string before = Entry();
    ShowLogin();
    ASSERT_TRUE(Memo()->isVisible());
    // The expected text stops after the file name and colon; the reason that follows differs from
    // case to case and is left open.
    const QString said =
        QString::fromStdString(StringsUnit::Format(TextId::rserrorsettingsfile, "config.json: "));
    EXPECT_TRUE(Memo()->toPlainText().startsWith(said)) << Memo()->toPlainText().toStdString();
    // Two of the files hold a complete sign-in with the automatic flag set, so this shows that
    // their content was not acted on.
    EXPECT_FALSE(login->SignInRunning()) << "nothing signs in by itself";

    Fill(QString::fromStdString(standin.BaseUrl()), "demo", "demo123");
    // With remembering on, closing has a sign-in to save; otherwise an unchanged entry would say
    // little.
    Box("CheckBoxRememberMe")->setChecked(true);
    QTest::mouseClick(Button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return mainWindow->isVisible(); }, 15000))
        << Memo()->toPlainText().toStdString();
    login->close();  // saves, as the program's exit does
    // Equal kind, link text and content mean that the file was neither written through the link
    // nor replaced.
    EXPECT_EQ(Entry(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedSettingsFileTest,
    ::testing::Values(
        RefusedFileCase{"Fifo", [] { ASSERT_EQ(::mkfifo("config.json", 0600), 0); }},
        RefusedFileCase{"LinkToDevZero",
                        [] { std::filesystem::create_symlink("/dev/zero", "config.json"); }},
        RefusedFileCase{"OverOneMiB",
                        [] {
                            WriteSavedSignIn("http://127.0.0.1:1", "demo", "demo123", true, "en");
                            std::string text = testsupport::ReadFile("config.json");
                            // Pads the file to 1048577 bytes, one more than 1 MiB. Spaces after
                            // the closing brace are still valid JSON, so the size is the one thing
                            // that can cause the refusal.
                            text += std::string(1024 * 1024 + 1 - text.size(), ' ');
                            testsupport::WriteFile("config.json", text);
                        }},
        RefusedFileCase{"LinkToAFileOthersMayWrite",
                        [] {
                            // The content is a normal saved sign-in, so what matters is the link
                            // and the mode 0666 of its target, not what it says.
                            WriteSavedSignIn("http://127.0.0.1:1", "demo", "demo123", true, "en");
                            std::filesystem::rename("config.json", "shared.json");
                            ::chmod("shared.json", 0666);
                            // The link is relative and resolves in the same folder, where the file
                            // was just renamed.
                            std::filesystem::create_symlink("shared.json", "config.json");
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginWindowTest, LinksOpenTheWebsiteAndTheAboutBox) {
    ShowLogin();
    auto* about = Make<TAboutForm>();
    login->SetAboutForm(about);
    QDialog* shown = nullptr;
    // The hook answers in place of a user, so the click on the about label returns instead of
    // waiting for the modal dialog to be closed.
    SetModalAnswerForTesting([&shown](QDialog* dialog) {
        shown = dialog;
        return 0;
    });
    QTest::mouseClick(Find<QLabel>("LabelBtnAbout"), Qt::LeftButton);
    EXPECT_EQ(shown, about);
    QTest::mouseClick(Find<QLabel>("LabelResult1"), Qt::LeftButton);
    // One entry in all: the about label must open its dialog and no web page.
    EXPECT_EQ(opened, std::vector<std::string>{web::ProductWebsite()});
}

// A first start by keyboard alone: the address is reached by Shift+Tab from the account field,
// where the focus starts, and Return signs in.
TEST_F(LoginWindowTest, KeyboardAloneSignsInOnAFirstStart) {
    testsupport::Standin standin;
    ShowLogin();
    ASSERT_TRUE(Activate(login));
    ASSERT_EQ(FocusName(), "EditUsername");
    // Shows that the address comes directly before the account in the tab order.
    PressTab(login, true);
    ASSERT_EQ(FocusName(), "EditAddress");
    // The full address is typed key by key. Entering the field emptied its hint, so the typed text
    // stands alone.
    TypeKeys(login, standin.BaseUrl());
    PressTab(login);
    TypeKeys(login, "demo");
    PressTab(login);
    TypeKeys(login, "demo123");
    // Sent to the window, so it goes to the focused password field first and has to travel on to
    // the login button.
    QTest::keyClick(login->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return mainWindow->isVisible(); }, 15000))
        << Memo()->toPlainText().toStdString();
}

// The labels at the top and the website link act on Space and Return as on a click; the
// language menu opens under its label when the mouse is elsewhere.
TEST_F(LoginWindowTest, LabelsActByKeyboard) {
    ShowLogin();
    auto* about = Make<TAboutForm>();
    login->SetAboutForm(about);
    int aboutShown = 0;
    SetModalAnswerForTesting([&](QDialog* dialog) {
        // Adds 1 when the dialog is the about window and 0 for another one, so the total below
        // counts only the right dialog.
        aboutShown += dialog == about;
        return 0;
    });
    ASSERT_TRUE(Activate(login));
    auto* language = Find<QLabel>("LabelBtnLanguage");
    auto* menu = Find<QMenu>("PopupMenuLang");
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        language->setFocus(Qt::TabFocusReason);
        QTest::keyClick(login->windowHandle(), key);
        ASSERT_TRUE(menu->isVisible()) << key;
        // The point (0, height) of the label is its lower left corner, so the menu hangs under the
        // label and not at the mouse pointer.
        EXPECT_EQ(menu->pos(), language->mapToGlobal(QPoint(0, language->height())));
        // An open popup takes the keyboard, so it is closed and the window activated again before
        // the next label is given the key.
        menu->hide();
        ASSERT_TRUE(Activate(login));
        Find("LabelBtnAbout")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(login->windowHandle(), key);
        Find("LabelResult1")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(login->windowHandle(), key);
    }
    // Two keys, one opening each: a key that acted on both press and release would give 4.
    EXPECT_EQ(aboutShown, 2);
    EXPECT_EQ(opened, std::vector<std::string>(2, web::ProductWebsite()));
}

}  // namespace
