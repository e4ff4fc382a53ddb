#include "LoginFormUnit.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QProxyStyle>
#include <algorithm>
#include <exception>
#include <utility>

#include "AboutUnit.h"
#include "HandlerGuard.h"
#include "ModalHook.h"
#include "QtText.h"
#include "Resources.h"
#include "ScreenInfo.h"
#include "SvgPicture.h"
#include "X11WindowState.h"
#include "api/PlenkoAPIUnit.h"
#include "api/WebAddresses.h"
#include "i18n/FirstLanguage.h"
#include "platform/Browser.h"
#include "strings/StringsUnit.h"
#include "ui_LoginFormUnit.h"

using plenko::ui::Guard;
using plenko::ui::GuardOr;
using plenko::ui::ToQ;
using plenko::ui::ToStd;
using StringsUnit::TextId;

namespace {

constexpr int kDesignWidth = 285;
constexpr int kDesignHeight = 555;
constexpr int kCheckBoxDesignWidth = 70;
const QColor kHintColour(0x80, 0x80, 0x80);
const QColor kTextColour(Qt::black);

// The password field masks with "*" whatever the platform style would use.
class StarMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// Text put in by the program is shown from its start, not scrolled to the cursor at its end.
void PutText(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(0);
}

}  // namespace

TLoginForm::TLoginForm(QWidget* parent)
    : QWidget(parent), i18n::TLocalizedForm(this, "TLoginForm"), ui(new Ui::TLoginForm) {
    InitLoginResources();
    ui->setupUi(this);
    // A main window that must not become a tool window: minimise and system menu, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setLayoutDirection(Qt::LeftToRight);  // does not follow the application's direction

    QFont windowFont = font();
    windowFont.setPixelSize(12);
    setFont(windowFont);

    QLineEdit* edits[] = {ui->EditAddress, ui->EditUsername, ui->EditPassword};
    for (QLineEdit* edit : edits) {
        QFont editFont = edit->font();
        editFont.setPixelSize(13);
        edit->setFont(editFont);
        SetColour(edit, QPalette::Base, Qt::transparent);
        SetColour(edit, QPalette::Text, kHintColour);
        edit->setAutoFillBackground(false);
        edit->installEventFilter(this);
    }
    auto* starStyle = new StarMaskStyle;
    starStyle->setParent(ui->EditPassword);
    ui->EditPassword->setStyle(starStyle);

    for (QFrame* shape : {ui->ShapeAddress, ui->ShapeUsername, ui->ShapePassword}) {
        shape->setLineWidth(1);
        SetColour(shape, QPalette::WindowText, QColor(0x02, 0x6A, 0xCE));
        shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    SetColour(ui->Panel1, QPalette::Window, QColor(0x33, 0xB2, 0xEF));
    SetColour(ui->LabelResult1, QPalette::WindowText, QColor(0x14, 0x5B, 0xCC));
    SetColour(ui->LabelBtnLanguage, QPalette::WindowText, QColor(0xE1, 0xE1, 0xE1));
    SetColour(ui->LabelBtnAbout, QPalette::WindowText, QColor(0xE1, 0xE1, 0xE1));
    ui->BitBtnLogin->setStyleSheet(
        "QPushButton { background: #145BCC; color: white; border: none; font-size: 14px; }"
        "QPushButton:hover { background: #3280FC; }"
        "QPushButton:disabled { background: #7FA3DC; color: #EEF3FB; }");

    QPlainTextEdit* memo = ui->MemoMessager;
    SetColour(memo, QPalette::Base, QColor(0xFF, 0xEA, 0xEA));
    SetColour(memo, QPalette::Text, QColor(0xC8, 0x00, 0x00));
    memo->document()->setDocumentMargin(10);
    QTextOption centred = memo->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    memo->document()->setDefaultTextOption(centred);
    memo->hide();

    languageGroup_ = new QActionGroup(this);
    languageGroup_->setExclusive(true);
    for (QAction* item : {ui->MenuItemLangZHCN, ui->MenuItemLangZHTW, ui->MenuItemLangEN}) {
        languageGroup_->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { MenuItemLangClick(item); });
    }

    connect(ui->EditAddress, &QLineEdit::textChanged, this,
            [this] { EditChange(ui->EditAddress); });
    connect(ui->EditUsername, &QLineEdit::textChanged, this,
            [this] { EditChange(ui->EditUsername); });
    connect(ui->EditPassword, &QLineEdit::textChanged, this, &TLoginForm::EditPasswordChange);
    connect(ui->BitBtnLogin, &QPushButton::clicked, this, &TLoginForm::BitBtnLoginClick);
    connect(ui->CheckBoxRememberMe, &QCheckBox::toggled, this,
            &TLoginForm::CheckBoxRememberMeChange);
    connect(ui->CheckBoxAutoSignIn, &QCheckBox::toggled, this,
            &TLoginForm::CheckBoxAutoSignInChange);
    connect(ui->LabelBtnLanguage, &ClickableLabel::clicked, this,
            [this] { LabelBtnLanguageClick(QCursor::pos()); });
    connect(ui->LabelBtnLanguage, &ClickableLabel::rightClicked, this,
            &TLoginForm::LabelBtnLanguageClick);
    connect(ui->LabelBtnAbout, &ClickableLabel::clicked, this, &TLoginForm::LabelBtnAboutClick);
    connect(ui->LabelResult1, &ClickableLabel::clicked, this, &TLoginForm::LabelResult1Click);

    anchored_ = {
        {ui->ImageBackground, {}, true, true, true},    {ui->ShapeAddress, {}, true, true, false},
        {ui->EditAddress, {}, true, true, false},       {ui->ShapeUsername, {}, true, true, false},
        {ui->EditUsername, {}, true, true, false},      {ui->ShapePassword, {}, true, true, false},
        {ui->EditPassword, {}, true, true, false},      {ui->BitBtnLogin, {}, true, true, false},
        {ui->MemoMessager, {}, true, true, false},      {ui->LabelResult1, {}, true, true, false},
        {ui->LabelBtnLanguage, {}, true, false, false}, {ui->LabelBtnAbout, {}, true, false, false},
    };
    for (Anchored& item : anchored_) item.design = item.widget->geometry();
    for (int i = 0; i < 3; ++i) shownHints_[static_cast<size_t>(i)] = Hint(edits[i]);

    setWindowIcon(QIcon(":/icons/app.svg"));
    resize(kDesignWidth, kDesignHeight);
    FormCreate();
}

TLoginForm::~TLoginForm() {
    // A sign-in still running would complete into a destroyed window.
    if (signInRunning_) {
        plenko::TransferAbortScope abortTransfers;
        worker::TBackgroundWorker::JoinAllAndDropCompletions();
    }
    delete ui;
}

void TLoginForm::SetMainWindow(QWidget* mainWindow) {
    mainWindow_ = mainWindow;
}

void TLoginForm::SetAboutForm(TAboutForm* aboutForm) {
    aboutForm_ = aboutForm;
}

void TLoginForm::FormCreate() {
    FirstShow = true;
    setWindowTitle(ToQ(TitleText()));
    plenko::InitPlenkoAPI();
    ui->LabelResult1->setText(ToQ(web::ProductHostName()));
    FitTextsToCaptions();
    const QRect screen = PrimaryScreenGeometry().workArea;
    move(screen.center() - QPoint(kDesignWidth / 2, kDesignHeight / 2));
}

void TLoginForm::FormShow() {
    if (FirstShow) {
        FirstShow = false;
        PutText(ui->EditAddress, Hint(ui->EditAddress));
        PutText(ui->EditUsername, Hint(ui->EditUsername));
        PutText(ui->EditPassword, Hint(ui->EditPassword));
        TryAutoLogin();
    } else {
        // A switch made in the main window translated this window without running our hook.
        RefreshPlaceholders();
        setWindowTitle(ToQ(TitleText()));
    }
    // Captions may have been translated while the window was hidden, by a switch made anywhere.
    FitTextsToCaptions();
    CheckLanguageItem(CurrentLanguage());
    // Out of the task bar: showEvent sets the window manager's state on every show.
}

void TLoginForm::FormHide() {}

void TLoginForm::FormClose() {
    if (formClosed_) return;
    formClosed_ = true;
    {
        // The settings must not be saved while a sign-in on the worker may still save them.
        plenko::TransferAbortScope abortTransfers;
        worker::TBackgroundWorker::JoinAllAndDropCompletions();
    }
    signInRunning_ = false;
    if (pendingLang_) plenko::User.Lang = *std::exchange(pendingLang_, std::nullopt);
    std::string error;
    if (!plenko::SaveUserConfig(&error)) plenko::Trace("FormClose", "SaveUserConfig: " + error);
    plenko::DestroyPlenkoAPI();
}

void TLoginForm::EditEnter(QLineEdit* edit) {
    if (edit->text() == Hint(edit)) edit->clear();
}

void TLoginForm::EditExit(QLineEdit* edit) {
    if (edit->text().isEmpty()) PutText(edit, Hint(edit));
}

void TLoginForm::EditChange(QLineEdit* edit) {
    const QString text = edit->text();
    const QString hint = Hint(edit);
    SetColour(edit, QPalette::Text, text == hint ? kHintColour : kTextColour);
    if (!text.isEmpty() && text != hint) HideResultMessage();
}

void TLoginForm::EditPasswordEnter() {
    EditEnter(ui->EditPassword);
    ui->EditPassword->setEchoMode(QLineEdit::Password);
}

void TLoginForm::EditPasswordExit() {
    EditExit(ui->EditPassword);
    if (ui->EditPassword->text() == Hint(ui->EditPassword))
        ui->EditPassword->setEchoMode(QLineEdit::Normal);
}

void TLoginForm::EditPasswordChange() {
    EditChange(ui->EditPassword);
    LoginPassMd5 = plenko::Md5Hex(ToStd(ui->EditPassword->text()));
}

void TLoginForm::TryAutoLogin() {
    if (!plenko::LoadUserConfig()) {
        // A first start speaks the desktop's language; the built-in texts are Simplified Chinese.
        const std::string first = i18n::FirstLanguage(i18n::DesktopLanguages());
        if (first != "zh_cn") ApplyLanguage(first);
        return;
    }
    PutText(ui->EditPassword, ToQ(plenko::User.PassMd5));
    PutText(ui->EditAddress, ToQ(plenko::User.Url));
    PutText(ui->EditUsername, ToQ(plenko::User.Account));
    LoginPassMd5 = plenko::User.PassMd5;
    ui->CheckBoxRememberMe->setChecked(true);
    if (!plenko::User.Lang.empty()) {
        try {
            ApplyLanguage(plenko::User.Lang);
        } catch (const std::exception& error) {
            // A bad saved code must not end the program: say so and stay usable, unsigned.
            ui->CheckBoxAutoSignIn->setChecked(plenko::User.AutoSignIn);
            ShowResultMessage(error.what());
            return;
        }
    }
    if (!plenko::User.AutoSignIn) return;
    StartSignIn(false);
    ui->CheckBoxAutoSignIn->setChecked(true);
}

bool TLoginForm::CheckInputs() {
    if (Unfilled(ui->EditAddress)) {
        ShowResultMessage(StringsUnit::Text(TextId::rsrequireplenkoaddress));
        return false;
    }
    if (Unfilled(ui->EditUsername)) {
        ShowResultMessage(StringsUnit::Text(TextId::rsrequireusername));
        return false;
    }
    if (Unfilled(ui->EditPassword)) {
        ShowResultMessage(StringsUnit::Text(TextId::rsrequirepassword));
        return false;
    }
    HideResultMessage();
    return true;
}

void TLoginForm::BitBtnLoginClick() {
    if (signInRunning_ || !CheckInputs()) return;
    plenko::User.Account = ToStd(ui->EditUsername->text());
    plenko::User.PassMd5 = LoginPassMd5;
    std::string url = ToStd(ui->EditAddress->text());
    if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0)
        url = "http://" + url;
    plenko::User.Url = url;
    StartSignIn(true);
}

void TLoginForm::StartSignIn(bool fromButton) {
    busyCaption_ = fromButton;
    if (fromButton) ui->BitBtnLogin->setText(ToQ(StringsUnit::Text(TextId::rsloging)));
    // The automatic sign-in keeps the caption but must not let a click start a second one.
    ui->BitBtnLogin->setEnabled(false);
    signInRunning_ = true;
    GuardOr(
        [this] {
            new worker::TBackgroundWorker(
                [this](std::any& argument, worker::TRunWorkerCompletedEventArgs& result) {
                    Logining(argument, result);
                },
                [this](const worker::TRunWorkerCompletedEventArgs& result) {
                    Guard("LoginCompleted", [&] { LoginCompleted(result); });
                },
                false);
        },
        [this](const std::exception& error) {
            worker::TRunWorkerCompletedEventArgs failed;
            failed.Message = error.what();
            LoginCompleted(failed);
        });
}

void TLoginForm::Logining(std::any&, worker::TRunWorkerCompletedEventArgs& result) {
    GuardOr(
        [&] {
            plenko::HandleResult outcome;
            plenko::SignIn(outcome);
            result.Success = outcome.Success;
            result.Message = outcome.Message;
        },
        [&](const std::exception& error) {
            result.Success = false;
            result.Message = error.what();
        });
}

void TLoginForm::LoginCompleted(const worker::TRunWorkerCompletedEventArgs& result) {
    plenko::Trace("BEGIN: LoginCompleted", "");
    signInRunning_ = false;
    busyCaption_ = false;
    ui->BitBtnLogin->setText(ToQ(StringsUnit::Text(TextId::rslogin)));
    ui->BitBtnLogin->setEnabled(true);
    if (pendingLang_) {
        const std::string code = *std::exchange(pendingLang_, std::nullopt);
        plenko::User.Lang = code;
        TLocalizedForm::LanguageChanged(code);  // now the other windows follow
    }
    if (result.Success) {
        HideResultMessage();
        hide();
        if (mainWindow_) {
            mainWindow_->show();
            mainWindow_->raise();
            mainWindow_->activateWindow();
        }
    } else {
        ShowResultMessage(result.Message);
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
    GuardOr([&] { ApplyLanguage(ToStd(item->property("hint").toString())); },
            [this](const std::exception& error) { ShowResultMessage(error.what()); });
}

void TLoginForm::LabelBtnAboutClick() {
    if (!aboutForm_) return;
    x11state::TieToOpener(aboutForm_, this);
    ShowModal(aboutForm_);
}

void TLoginForm::LabelResult1Click() {
    platform::OpenUrl(web::ProductWebsite());
}

void TLoginForm::LanguageChanged(const std::string& code) {
    // The sign-in on the worker may be saving User.Lang right now, and the other windows' hooks
    // write User as well: while it runs, both wait for its completion.
    if (signInRunning_)
        pendingLang_ = code;
    else
        TLocalizedForm::LanguageChanged(code);
    CheckLanguageItem(code);
    setWindowTitle(ToQ(TitleText()));
    // The layout's translation put the idle caption back on the busy button.
    if (busyCaption_) ui->BitBtnLogin->setText(ToQ(StringsUnit::Text(TextId::rsloging)));
    RefreshPlaceholders();
    FitTextsToCaptions();
    if (!signInRunning_) plenko::User.Lang = code;
}

void TLoginForm::CheckLanguageItem(const std::string& code) {
    if (code == "zh_tw")
        ui->MenuItemLangZHTW->setChecked(true);
    else if (code == "zh_cn")
        ui->MenuItemLangZHCN->setChecked(true);
    else if (code == "en")
        ui->MenuItemLangEN->setChecked(true);
}

std::string TLoginForm::TitleText() const {
    return StringsUnit::Text(TextId::rsappname) + " " + plenko::FormatVersion("%d.%d");
}

void TLoginForm::RefreshPlaceholders() {
    QLineEdit* edits[] = {ui->EditAddress, ui->EditUsername, ui->EditPassword};
    for (size_t i = 0; i < shownHints_.size(); ++i) {
        const QString hint = Hint(edits[i]);
        if (hint == shownHints_[i]) continue;
        const QString old = std::exchange(shownHints_[i], hint);
        if (edits[i]->text() == old) PutText(edits[i], hint);
    }
}

void TLoginForm::FitTextsToCaptions() {
    // Translated captions may be longer than the Chinese ones the places were drawn for: the
    // top-right labels grow to the left, the check boxes to the right.
    for (Anchored& item : anchored_) {
        if (item.widget != ui->LabelBtnLanguage && item.widget != ui->LabelBtnAbout) continue;
        const int designWidth = item.widget == ui->LabelBtnLanguage ? 73 : 24;
        const int width = std::max(designWidth, item.widget->sizeHint().width());
        item.design.setLeft(item.design.right() + 1 - width);
    }
    // The first box stops short of the second one.
    const int rooms[] = {ui->CheckBoxAutoSignIn->x() - ui->CheckBoxRememberMe->x() - 4,
                         ui->Panel1->width() - ui->CheckBoxAutoSignIn->x()};
    QCheckBox* boxes[] = {ui->CheckBoxRememberMe, ui->CheckBoxAutoSignIn};
    for (int i = 0; i < 2; ++i) {
        const int wanted = std::max(kCheckBoxDesignWidth, boxes[i]->sizeHint().width());
        boxes[i]->resize(std::min(wanted, rooms[i]), boxes[i]->height());
    }
    ApplyAnchors();
}

void TLoginForm::ApplyAnchors() {
    const int dx = width() - kDesignWidth;
    const int dy = height() - kDesignHeight;
    for (const Anchored& item : anchored_) {
        QRect place = item.design;
        if (item.right && item.left)
            place.setWidth(std::max(0, place.width() + dx));
        else if (item.right)
            place.moveLeft(place.left() + dx);
        if (item.bottom) place.setHeight(std::max(0, place.height() + dy));
        item.widget->setGeometry(place);
    }
}

void TLoginForm::ShowBackground() {
    // Drawn only while shown: the window sits hidden for most of a run, and then it keeps no
    // pixel buffer of its picture (hideEvent drops it).
    if (!isVisible()) return;
    // Stretched to the picture's box, keeping its proportions, from the top left corner.
    const QString path = QStringLiteral(":/login-background.svg");
    const QSize box = ui->ImageBackground->size();
    const QSize size = SvgPictureSize(path).scaled(box, Qt::KeepAspectRatio);
    const QPixmap shown = ui->ImageBackground->pixmap();
    if (!shown.isNull() && shown.deviceIndependentSize().toSize() == size) return;
    ui->ImageBackground->setPixmap(RenderSvgPicture(path, size, devicePixelRatioF()));
}

QString TLoginForm::Hint(const QLineEdit* edit) const {
    return edit->property("hint").toString();
}

bool TLoginForm::Unfilled(const QLineEdit* edit) const {
    return edit->text().isEmpty() || edit->text() == Hint(edit);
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
    x11state::KeepOutOfTaskbar(this);
    if (event->spontaneous()) return;  // restored from minimised: no new show
    ShowBackground();
    Guard("FormShow", [this] { FormShow(); });
}

void TLoginForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    ui->ImageBackground->clear();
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
    ApplyAnchors();
    ShowBackground();
}
