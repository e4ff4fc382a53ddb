#include "ui/LoginFormUnit.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QKeyEvent>
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "api/PlenkoAPIUnit.h"
#include "api/WebAddresses.h"
#include "i18n/FirstLanguage.h"
#include "platform/Browser.h"
#include "platform/Trace.h"
#include "strings/StringsUnit.h"
#include "ui/AboutUnit.h"
#include "ui/login/LoginLayout.h"
#include "ui/login/WaitingTray.h"
#include "ui/look/Look.h"
#include "ui/look/Pictures.h"
#include "ui/mainform/TrayMenus.h"
#include "ui/widgets/AccessibleRoles.h"
#include "ui/widgets/BringBack.h"
#include "ui/widgets/HandlerGuard.h"
#include "ui/widgets/HiddenWindowRelease.h"
#include "ui/widgets/LanguageItems.h"
#include "ui/widgets/ModalHook.h"
#include "ui/widgets/QtText.h"
#include "ui/widgets/ScreenFit.h"
#include "ui/widgets/ScreenInfo.h"
#include "ui/widgets/TabChain.h"
#include "ui/widgets/X11WindowState.h"
#include "ui_LoginFormUnit.h"

using login::LoginLayout;
using login::PlaceholderField;
using login::SignInRetry;
using login::WaitingTray;
using plenko::ui::Guard;
using plenko::ui::GuardOr;
using plenko::ui::ToQ;
using plenko::ui::ToStd;
using StringsUnit::TextId;

namespace {

// An address typed without a scheme is an HTTP one.
std::string WithScheme(const std::string& url) {
    if (url.compare(0, 7, "http://") == 0 || url.compare(0, 8, "https://") == 0) return url;
    return "http://" + url;
}

// The completion record's tag of a sign-in that could not reach the server.
constexpr int32_t kUnreachable = 1;

// The saved digest could not be read (a locked keyring, a lost key): an automatic sign-in
// would send nothing worth sending, and no retry over the network can mend it.
bool SavedDigestUnreadable() {
    return plenko::User.PassMd5.empty();
}

}  // namespace

TLoginForm::TLoginForm(QWidget* parent)
    : QWidget(parent), i18n::TLocalizedForm(this, "TLoginForm"), ui(new Ui::TLoginForm) {
    ui->setupUi(this);
    // A main window that must not become a tool window: minimise and system menu, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setLayoutDirection(Qt::LeftToRight);  // does not follow the application's direction
    setWindowIcon(PictureIcon(QStringLiteral("app")));
    for (QLineEdit* edit : {ui->EditAddress, ui->EditUsername, ui->EditPassword})
        fields_.emplace_back(edit);
    SetUpLook();
    SetUpLanguageMenu();
    retry_ = new SignInRetry(this);
    waitingTray_ = new WaitingTray(this);
    ConnectHandlers();
    widgets::SetAccessibleRole(this, QAccessible::Window);
    NameControls();
    layout_ = std::make_unique<LoginLayout>(this, ui.get());
    resize(LoginLayout::kDrawnSize);
    widgets::ReleaseBackingStoreWhileHidden(this);
    widgets::KeepInsideScreen(this);
    FormCreate();
}

void TLoginForm::SetUpLook() {
    look::ApplyPixelSizes(this);
    Field(ui->EditPassword).MaskWithStars();
    // The frames are drawn around the fields: clicks go through to what lies below.
    for (QFrame* shape : {ui->ShapeAddress, ui->ShapeUsername, ui->ShapePassword})
        shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    look::FillOnHover(ui->BitBtnLogin, look::kHeaderBlue, look::kHoverBlue);
    // Black on the fixed blue panel whatever the desktop's scheme. Given to the boxes, not the
    // panel: the panel's own text colour in its .ui left the captions undrawn.
    for (QCheckBox* box : {ui->CheckBoxRememberMe, ui->CheckBoxAutoSignIn}) {
        look::UseFocusMark(box);
        look::SetTextColour(box, look::kFixedText);
    }
    // Tab goes in reading order: the two top-right labels, the fields,
    // the button, the check boxes, the message and the website link.
    ui->LabelBtnAbout->SetKind(ClickableLabel::Kind::Button);
    ui->LabelBtnLanguage->SetKind(ClickableLabel::Kind::MenuButton);
    ui->LabelResult1->SetKind(ClickableLabel::Kind::Link);
    ui->LabelReadKeyring->SetKind(ClickableLabel::Kind::Link);
    ui->LabelReadKeyring->hide();
    widgets::SetTabChain({ui->LabelBtnAbout, ui->LabelBtnLanguage, ui->EditAddress,
                          ui->EditUsername, ui->EditPassword, ui->BitBtnLogin,
                          ui->CheckBoxRememberMe, ui->CheckBoxAutoSignIn, ui->MemoMessager,
                          ui->LabelReadKeyring, ui->LabelResult1});
    // From the website link at the bottom, Tab goes back up to the top right.
    setTabOrder(ui->LabelResult1, ui->LabelBtnAbout);

    QPlainTextEdit* memo = ui->MemoMessager;
    memo->document()->setDocumentMargin(10);
    QTextOption centred = memo->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    memo->document()->setDefaultTextOption(centred);
    memo->setTabChangesFocus(true);
    memo->hide();
}

void TLoginForm::SetUpLanguageMenu() {
    languageitems::Group(this, {ui->MenuItemLangZHCN, ui->MenuItemLangZHTW, ui->MenuItemLangEN});
    for (QAction* item : {ui->MenuItemLangZHCN, ui->MenuItemLangZHTW, ui->MenuItemLangEN})
        connect(item, &QAction::triggered, this, [this, item] { MenuItemLangClick(item); });
}

void TLoginForm::ConnectHandlers() {
    for (PlaceholderField& field : fields_) field.Edit()->installEventFilter(this);  // focus
    for (QLineEdit* edit : {ui->EditAddress, ui->EditUsername})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { EditChange(edit); });
    connect(ui->EditPassword, &QLineEdit::textChanged, this, &TLoginForm::EditPasswordChange);
    connect(ui->BitBtnLogin, &QPushButton::clicked, this, &TLoginForm::BitBtnLoginClick);
    connect(ui->CheckBoxRememberMe, &QCheckBox::toggled, this,
            &TLoginForm::CheckBoxRememberMeChange);
    connect(ui->CheckBoxAutoSignIn, &QCheckBox::toggled, this,
            &TLoginForm::CheckBoxAutoSignInChange);
    connect(ui->LabelBtnLanguage, &ClickableLabel::clicked, this,
            [this] { LabelBtnLanguageClick(ui->LabelBtnLanguage->MenuPosition()); });
    connect(ui->LabelBtnLanguage, &ClickableLabel::rightClicked, this,
            &TLoginForm::LabelBtnLanguageClick);
    connect(ui->LabelBtnAbout, &ClickableLabel::clicked, this, &TLoginForm::LabelBtnAboutClick);
    connect(ui->LabelResult1, &ClickableLabel::clicked, this, &TLoginForm::LabelResult1Click);
    connect(ui->LabelReadKeyring, &ClickableLabel::clicked, this,
            &TLoginForm::LabelReadKeyringClick);
    connect(retry_, &SignInRetry::retryDue, this, [this] {
        if (!signIn_->Running() && !retry_->Stopped()) StartSignIn(false);
    });
    connect(retry_, &SignInRetry::statusChanged, this, [this] {
        if (retry_->Stopped() && !signIn_->Running()) {
            // The user took over: the window is theirs, the tray's wait is over.
            waitingTray_->Hide();
            startInTray_ = false;
        }
        ShowRetryStatus();
    });
    connect(waitingTray_, &WaitingTray::openRequested, this, [this] { BringForward(); });
}

void TLoginForm::Start(bool minimized) {
    if (minimized) {
        startInTray_ = true;
        Guard("FormShow", [this] { PrepareFirstShow(); });
        // Signing in by itself: no window, unless the sign-in needs the user.
        if (signIn_->Running()) return;
        startInTray_ = false;
    }
    show();
}

bool TLoginForm::WaitingInTray() const {
    return startInTray_ && waitingTray_->Visible();
}

void TLoginForm::BringForward(const QString& activationToken) {
    startInTray_ = false;
    waitingTray_->Hide();
    widgets::BringBack(this, activationToken);
}

void TLoginForm::ComeUpForUser() {
    if (isVisible() && !isMinimized() && !startInTray_) return;
    BringForward();
}

void TLoginForm::WaitForRetry() {
    ShowRetryStatus();
    if (!startInTray_ || isVisible()) return;
    if (mainform::TrayMenus::SystemTrayAvailable()) {
        waitingTray_->Show(plenko::User.Url, retry_->WaitText());
    } else {
        // No tray to wait in: the window waits in the task bar.
        showMinimized();
    }
}

void TLoginForm::ShowRetryStatus() {
    ShowResultMessage(retry_->StatusText());
    if (waitingTray_->Visible() && retry_->Waiting())
        waitingTray_->Show(plenko::User.Url, retry_->WaitText());
}

void TLoginForm::ShowMainWindow(bool inTray) {
    if (showMainWindow_) {
        showMainWindow_(inTray);
        return;
    }
    if (!mainWindow_) return;
    // Whatever state it was left in (minimised before a sign-out), it comes back normal.
    widgets::BringBack(mainWindow_);
}

TLoginForm::~TLoginForm() {
    signIn_.reset();  // before the widgets its completion would touch
    keyringRead_.reset();
}

void TLoginForm::FormCreate() {
    FirstShow = true;
    setWindowTitle(ToQ(TitleText()));
    plenko::InitPlenkoAPI();
    ui->LabelResult1->setText(ToQ(web::ProductHostName()));
    layout_->FitTextsToCaptions();
    const QRect screen = PrimaryScreenGeometry().workArea;
    const QSize drawn = LoginLayout::kDrawnSize;
    move(screen.center() - QPoint(drawn.width() / 2, drawn.height() / 2));
}

void TLoginForm::PrepareFirstShow() {
    FirstShow = false;
    for (PlaceholderField& field : fields_) field.Put(field.Hint());
    // The account field has the focus when the window first comes up, though the address
    // comes first in the Tab order.
    ui->EditUsername->setFocus(Qt::OtherFocusReason);
    TryAutoLogin();
}

void TLoginForm::FormShow() {
    if (FirstShow) {
        PrepareFirstShow();
    } else {
        // A switch made in the main window translated this window without running our hook.
        for (PlaceholderField& field : fields_) field.FollowHint();
        setWindowTitle(ToQ(TitleText()));
        NameControls();
    }
    // Captions may have been translated while the window was hidden, by a switch made anywhere.
    layout_->FitTextsToCaptions();
    CheckLanguageItem(CurrentLanguage());
}

// The drawn background costs memory nobody sees while the window is hidden; the next show
// draws it again.
void TLoginForm::FormHide() {
    layout_->DropBackground();
}

void TLoginForm::FormClose() {
    if (formClosed_) return;
    formClosed_ = true;
    // The settings must not be saved while a sign-in on the worker may still save them.
    signIn_->Stop();
    keyringRead_->Stop();
    if (const auto code = signIn_->TakeHeldLanguage()) plenko::User.Lang = *code;
    std::string error;
    if (!plenko::SaveUserConfig(&error)) plenko::Trace("FormClose", "SaveUserConfig: " + error);
    plenko::DestroyPlenkoAPI();
}

void TLoginForm::EditEnter(QLineEdit* edit) {
    Field(edit).Enter();
}

void TLoginForm::EditExit(QLineEdit* edit) {
    Field(edit).Exit();
}

void TLoginForm::EditChange(QLineEdit* edit) {
    if (Field(edit).Recolour()) HideResultMessage();
}

void TLoginForm::EditPasswordEnter() {
    EditEnter(ui->EditPassword);
    ui->EditPassword->setEchoMode(QLineEdit::Password);
}

void TLoginForm::EditPasswordExit() {
    EditExit(ui->EditPassword);
    if (ui->EditPassword->text() == Field(ui->EditPassword).Hint())
        ui->EditPassword->setEchoMode(QLineEdit::Normal);
}

void TLoginForm::EditPasswordChange() {
    EditChange(ui->EditPassword);
    // A password typed in place of the locked one: the keyring is no longer needed.
    if (!Field(ui->EditPassword).Unfilled()) ui->LabelReadKeyring->hide();
    LoginPassMd5 = plenko::Md5Hex(ToStd(ui->EditPassword->text()));
}

void TLoginForm::TryAutoLogin() {
    // A settings file this run must never write is said at once, and nothing signs in by
    // itself meanwhile, so that the user reads it; a sign-in by hand goes on without saving.
    const std::optional<std::string> refusal = plenko::SettingsFileRefusal();
    const auto sayRefusal = [this, &refusal] {
        ShowResultMessage(StringsUnit::Format(TextId::rserrorsettingsfile, refusal->c_str()));
    };
    if (!plenko::LoadUserConfig()) {
        // A first start speaks the desktop's language; the built-in texts are Simplified Chinese.
        const std::string first =
            i18n::FirstLanguage(i18n::DesktopLanguages(), i18n::SimplifiedChineseFontInstalled());
        if (first != "zh_cn") ApplyLanguage(first);
        PutGivenAddress();
        if (refusal) sayRefusal();
        return;
    }
    Field(ui->EditPassword).Put(ToQ(plenko::User.PassMd5));
    Field(ui->EditAddress).Put(ToQ(plenko::User.Url));
    Field(ui->EditUsername).Put(ToQ(plenko::User.Account));
    const bool otherServer = PutGivenAddress();
    LoginPassMd5 = plenko::User.PassMd5;
    ui->CheckBoxRememberMe->setChecked(true);
    if (!plenko::User.Lang.empty()) {
        try {
            ApplyLanguage(plenko::User.Lang);
        } catch (const std::bad_alloc&) {
            platform::EndForLackOfMemory();
        } catch (const std::exception& error) {
            // A bad saved code must not end the program: say so and stay usable, unsigned.
            ui->CheckBoxAutoSignIn->setChecked(plenko::User.AutoSignIn);
            ShowResultMessage(error.what());
            return;
        }
    }
    // Without its digest a sign-in would send the digest of nothing, a failed password that
    // can lock the account: nothing is sent until the keyring gives it.
    if (plenko::SavedDigestLocked()) {
        ui->CheckBoxAutoSignIn->setChecked(plenko::User.AutoSignIn);
        ShowKeyringLocked();
        return;
    }
    if (refusal) {
        ui->CheckBoxAutoSignIn->setChecked(plenko::User.AutoSignIn);
        sayRefusal();
        return;
    }
    if (!plenko::User.AutoSignIn) return;
    ui->CheckBoxAutoSignIn->setChecked(true);
    // The saved sign-in is for another server than the one asked for: the user signs in.
    if (otherServer) return;
    // Nothing is sent without a digest; the user types the password.
    if (SavedDigestUnreadable()) return;
    StartSignIn(false);
}

bool TLoginForm::PutGivenAddress() {
    if (givenAddress_.empty()) return false;
    Field(ui->EditAddress).Put(ToQ(givenAddress_));
    return WithScheme(givenAddress_) != plenko::User.Url;
}

bool TLoginForm::CheckInputs() {
    const std::pair<QLineEdit*, TextId> checks[] = {
        {ui->EditAddress, TextId::rsrequireplenkoaddress},
        {ui->EditUsername, TextId::rsrequireusername},
        {ui->EditPassword, TextId::rsrequirepassword},
    };
    for (const auto& [edit, reason] : checks) {
        if (!Field(edit).Unfilled()) continue;
        ShowResultMessage(StringsUnit::Text(reason));
        return false;
    }
    HideResultMessage();
    return true;
}

void TLoginForm::BitBtnLoginClick() {
    if (signIn_->Running()) return;
    // Signing in by hand ends the automatic tries.
    retry_->Stop();
    if (!CheckInputs()) return;
    ui->LabelReadKeyring->hide();
    plenko::User.Account = ToStd(ui->EditUsername->text());
    plenko::User.PassMd5 = LoginPassMd5;
    plenko::User.Url = WithScheme(ToStd(ui->EditAddress->text()));
    StartSignIn(true);
}

void TLoginForm::StartSignIn(bool fromButton) {
    busyCaption_ = fromButton;
    autoSignInRunning_ = !fromButton;
    if (fromButton) ui->BitBtnLogin->setText(ToQ(StringsUnit::Text(TextId::rsloging)));
    // The automatic sign-in keeps the caption but must not let a click start a second one.
    ui->BitBtnLogin->setEnabled(false);
    signIn_->Start(
        [this](std::any& argument, worker::TRunWorkerCompletedEventArgs& result) {
            Logining(argument, result);
        },
        [this](const worker::TRunWorkerCompletedEventArgs& result) {
            Guard("LoginCompleted", [&] { LoginCompleted(result); });
        });
}

void TLoginForm::Logining(std::any&, worker::TRunWorkerCompletedEventArgs& result) {
    GuardOr(
        [&] {
            plenko::HandleResult outcome;
            plenko::SignIn(outcome);
            result.Success = outcome.Success;
            result.Message = outcome.Message;
            result.Tag = outcome.Unreachable ? kUnreachable : 0;
        },
        [&](const std::exception& error) {
            result.Success = false;
            result.Message = error.what();
        });
}

void TLoginForm::LoginCompleted(const worker::TRunWorkerCompletedEventArgs& result) {
    plenko::Trace("BEGIN: LoginCompleted", "");
    busyCaption_ = false;
    const bool automatic = std::exchange(autoSignInRunning_, false);
    ui->BitBtnLogin->setText(ToQ(StringsUnit::Text(TextId::rslogin)));
    ui->BitBtnLogin->setEnabled(true);
    if (const auto code = signIn_->TakeHeldLanguage()) {
        plenko::User.Lang = *code;
        TLocalizedForm::LanguageChanged(*code);  // now the other windows follow
    }
    if (result.Success) {
        retry_->Stop();
        waitingTray_->Hide();
        HideResultMessage();
        hide();
        ShowMainWindow(std::exchange(startInTray_, false));
    } else if (automatic && result.Tag == kUnreachable && retry_->Schedule(result.Message)) {
        WaitForRetry();
    } else {
        ShowResultMessage(result.Message);
        ComeUpForUser();
    }
    plenko::Trace("END: LoginCompleted", "");
}

void TLoginForm::ShowResultMessage(const std::string& text) {
    QString shown = ToQ(text);
    shown.replace("\r\n", "\n");
    ui->MemoMessager->setPlainText(shown);
    ui->MemoMessager->show();
}

void TLoginForm::HideResultMessage() {
    ui->MemoMessager->hide();
}

void TLoginForm::CheckBoxRememberMeChange() {
    const bool remember = ui->CheckBoxRememberMe->isChecked();
    if (!remember) ui->CheckBoxAutoSignIn->setChecked(false);
    plenko::User.RememberMe = remember;
}

void TLoginForm::CheckBoxAutoSignInChange() {
    const bool autoSignIn = ui->CheckBoxAutoSignIn->isChecked();
    if (autoSignIn) ui->CheckBoxRememberMe->setChecked(true);
    plenko::User.AutoSignIn = autoSignIn;
}

void TLoginForm::LabelBtnLanguageClick(const QPoint& globalPos) {
    ui->PopupMenuLang->popup(globalPos);
}

void TLoginForm::MenuItemLangClick(QAction* item) {
    GuardOr([&] { ApplyLanguage(languageitems::CodeOf(item)); },
            [this](const std::exception& error) { ShowResultMessage(error.what()); });
}

void TLoginForm::LabelBtnAboutClick() {
    if (!aboutForm_) return;
    x11state::TieToOpener(aboutForm_, this);
    ShowModal(aboutForm_);
}

void TLoginForm::ShowKeyringLocked() {
    ShowResultMessage(StringsUnit::Text(TextId::rskeyringlocked));
    ui->LabelReadKeyring->setText(ToQ(StringsUnit::Text(TextId::rsreadkeyring)));
    ui->LabelReadKeyring->setEnabled(true);
    ui->LabelReadKeyring->show();
}

void TLoginForm::LabelReadKeyringClick() {
    if (signIn_->Running() || keyringRead_->Running()) return;
    ui->LabelReadKeyring->setEnabled(false);
    // On a worker: the keyring may wait for its unlock prompt.
    keyringRead_->Start(
        [](std::any&, worker::TRunWorkerCompletedEventArgs& result) {
            GuardOr(
                [&] {
                    if (std::optional<std::string> digest = plenko::ReadSavedDigestAgain()) {
                        result.Success = true;
                        result.Result = std::move(*digest);
                    }
                },
                [&](const std::exception& error) { result.Message = error.what(); });
        },
        [this](const worker::TRunWorkerCompletedEventArgs& result) {
            Guard("KeyringRead", [&] { KeyringReadCompleted(result); });
        });
}

void TLoginForm::KeyringReadCompleted(const worker::TRunWorkerCompletedEventArgs& result) {
    ui->LabelReadKeyring->setEnabled(true);
    // The user typed a password or signed in by hand meanwhile: theirs stands.
    if (ui->LabelReadKeyring->isHidden() || signIn_->Running()) return;
    const std::string* digest = std::any_cast<std::string>(&result.Result);
    if (!result.Success || digest == nullptr) {
        plenko::Trace("KeyringRead", "the keyring still gives no digest");
        ShowKeyringLocked();
        return;
    }
    plenko::User.PassMd5 = *digest;
    Field(ui->EditPassword).Put(ToQ(*digest));
    LoginPassMd5 = *digest;
    ui->LabelReadKeyring->hide();
    HideResultMessage();
    if (plenko::User.AutoSignIn) StartSignIn(false);
}

void TLoginForm::LabelResult1Click() {
    platform::OpenUrl(web::ProductWebsite());
}

void TLoginForm::LanguageChanged(const std::string& code) {
    // The sign-in on the worker may be saving User.Lang right now, and the other windows' hooks
    // write User as well: while it runs, both wait for its completion.
    if (signIn_->Running())
        signIn_->HoldLanguage(code);
    else
        TLocalizedForm::LanguageChanged(code);
    CheckLanguageItem(code);
    setWindowTitle(ToQ(TitleText()));
    // The layout's translation put the idle caption back on the busy button.
    if (busyCaption_) ui->BitBtnLogin->setText(ToQ(StringsUnit::Text(TextId::rsloging)));
    for (PlaceholderField& field : fields_) field.FollowHint();
    ui->LabelReadKeyring->setText(ToQ(StringsUnit::Text(TextId::rsreadkeyring)));
    NameControls();
    layout_->FitTextsToCaptions();
    if (!signIn_->Running()) plenko::User.Lang = code;
}

void TLoginForm::NameControls() {
    const std::pair<QLineEdit*, TextId> fields[] = {
        {ui->EditAddress, TextId::rsaddressfield},
        {ui->EditUsername, TextId::rsaccountfield},
        {ui->EditPassword, TextId::rspasswordfield},
    };
    for (const auto& [edit, name] : fields) {
        edit->setAccessibleName(ToQ(StringsUnit::Text(name)));
        edit->setAccessibleDescription(Field(edit).Hint());
    }
    ui->MemoMessager->setAccessibleName(ToQ(StringsUnit::Text(TextId::rsmessage)));
}

void TLoginForm::CheckLanguageItem(const std::string& code) {
    languageitems::Check({ui->MenuItemLangZHCN, ui->MenuItemLangZHTW, ui->MenuItemLangEN}, code);
}

std::string TLoginForm::TitleText() const {
    return StringsUnit::Text(TextId::rsappname) + " " + plenko::FormatVersion("%d.%d");
}

PlaceholderField& TLoginForm::Field(const QLineEdit* edit) {
    return *std::find_if(fields_.begin(), fields_.end(),
                         [edit](const PlaceholderField& field) { return field.Edit() == edit; });
}

bool TLoginForm::eventFilter(QObject* watched, QEvent* event) {
    const bool focusIn = event->type() == QEvent::FocusIn;
    if (!focusIn && event->type() != QEvent::FocusOut) return QWidget::eventFilter(watched, event);
    // Whatever moved the focus (the window's activation, Tab, the mouse, a menu, a call), the
    // field is entered or left: typing after the window came up must not keep the placeholder.
    Guard("TLoginForm focus", [&] {
        if (watched == ui->EditPassword) {
            focusIn ? EditPasswordEnter() : EditPasswordExit();
        } else if (watched == ui->EditAddress || watched == ui->EditUsername) {
            auto* edit = static_cast<QLineEdit*>(watched);
            focusIn ? EditEnter(edit) : EditExit(edit);
        }
    });
    return QWidget::eventFilter(watched, event);
}

void TLoginForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Minimised, it waits in the task bar (no tray to wait in); shown, it stays out of it.
    if (!isMinimized()) x11state::KeepOutOfTaskbar(this);
    if (event->spontaneous()) return;  // restored from minimised: no new show
    layout_->ShowBackground();
    Guard("FormShow", [this] { FormShow(); });
}

void TLoginForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    FormHide();
}

void TLoginForm::closeEvent(QCloseEvent* event) {
    const bool first = !formClosed_;
    Guard("FormClose", [this] { FormClose(); });
    event->accept();
    if (first) emit closed();
}

void TLoginForm::keyPressEvent(QKeyEvent* event) {
    // Enter clicks the default button wherever the focus is, as in a dialog.
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ui->BitBtnLogin->isEnabled()) {
        ui->BitBtnLogin->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TLoginForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_->Place();
    layout_->ShowBackground();
}
