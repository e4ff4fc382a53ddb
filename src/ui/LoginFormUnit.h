// The login window: the program's first window. Checks the sign-in data, signs in on a worker,
// remembers the sign-in and signs in by itself when asked to. Closing it ends the program.
#pragma once

#include <QWidget>
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "i18n/LocalizedForms.h"
#include "ui/login/PlaceholderField.h"
#include "ui/login/SignInRetry.h"
#include "ui/login/SignInTask.h"
#include "worker/TBackgroundWorker.h"

class QAction;
class QLineEdit;
namespace login {
class LoginLayout;
class WaitingTray;
}  // namespace login
class TAboutForm;

namespace Ui {
class TLoginForm;
}

class TLoginForm : public QWidget, public i18n::TLocalizedForm {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget* parent = nullptr);
    ~TLoginForm() override;

    // The window shown after a successful sign-in, and the about box of the "关于" label.
    void SetMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }
    // How the main window comes up after a sign-in: normal and in front, or (inTray) straight
    // into the tray. Without it the window set above is shown normal and in front.
    void SetShowMainWindow(std::function<void(bool inTray)> show) {
        showMainWindow_ = std::move(show);
    }

    // Shows the window, or (minimized) keeps it hidden while the automatic sign-in runs and
    // waits, the main window then starting in the tray. It shows as soon as the user must act.
    void Start(bool minimized);
    // Where a start in the tray waits for the server without a window.
    bool WaitingInTray() const;
    // Up, normal and in front, out of the tray's wait: a second start, a click on the tray.
    void BringForward(const QString& activationToken = {});
    login::SignInRetry& Retry() { return *retry_; }
    void SetAboutForm(TAboutForm* aboutForm) { aboutForm_ = aboutForm; }

    // The server address the command line gives (--server): the first show puts it in the
    // address field in place of the saved one, and signs in by itself only when it is the
    // saved address. Nothing of it is saved before a sign-in succeeds.
    void SetGivenAddress(const std::string& url) { givenAddress_ = url; }

    // Fills the fields from the saved settings and starts an automatic sign-in when wanted.
    void TryAutoLogin();
    // True when all three fields are filled in; otherwise shows why.
    bool CheckInputs();
    // Work handler (worker thread) and completion handler (window thread) of a sign-in.
    void Logining(std::any& argument, worker::TRunWorkerCompletedEventArgs& result);
    void LoginCompleted(const worker::TRunWorkerCompletedEventArgs& result);
    void ShowResultMessage(const std::string& text);
    void HideResultMessage();
    void LanguageChanged(const std::string& code) override;

    // While true, the sign-in on the worker reads and saves User: the window leaves its text
    // fields alone. A language switch meanwhile translates every window at once, but User.Lang
    // and the other windows' hooks follow only at the completion.
    bool SignInRunning() const { return signIn_->Running(); }

    // True from creation until the first show.
    bool FirstShow = true;
    // The digest the next sign-in sends: of the password field's text, or the stored one.
    std::string LoginPassMd5;

signals:
    // After FormClose has saved the settings and released the API state.
    void closed();

public slots:
    void FormCreate();
    void FormShow();
    void FormHide();
    void FormClose();
    void EditEnter(QLineEdit* edit);
    void EditExit(QLineEdit* edit);
    void EditChange(QLineEdit* edit);
    void EditPasswordEnter();
    void EditPasswordExit();
    void EditPasswordChange();
    void BitBtnLoginClick();
    void CheckBoxRememberMeChange();
    void CheckBoxAutoSignInChange();
    void LabelBtnLanguageClick(const QPoint& globalPos);
    void MenuItemLangClick(QAction* item);
    void LabelBtnAboutClick();
    void LabelResult1Click();
    // Asks the keyring again for a saved digest it did not give at start.
    void LabelReadKeyringClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetUpLook();
    void SetUpLanguageMenu();
    void ConnectHandlers();
    void StartSignIn(bool fromButton);
    void ShowKeyringLocked();
    void KeyringReadCompleted(const worker::TRunWorkerCompletedEventArgs& result);
    void PrepareFirstShow();
    void ShowMainWindow(bool inTray);
    // After an automatic sign-in that could not reach the server: waits for the next try.
    void WaitForRetry();
    void ShowRetryStatus();
    // The user must act: the window comes up, whatever the start asked for.
    void ComeUpForUser();
    void CheckLanguageItem(const std::string& code);
    // Names for screen readers in the language in use: the fields by what they ask.
    void NameControls();
    std::string TitleText() const;
    // Puts the given address in its field; true when it names another server than the saved.
    bool PutGivenAddress();
    login::PlaceholderField& Field(const QLineEdit* edit);

    std::unique_ptr<Ui::TLoginForm> ui;
    QWidget* mainWindow_ = nullptr;
    TAboutForm* aboutForm_ = nullptr;
    bool busyCaption_ = false;  // the button shows the busy caption of a sign-in it started
    bool formClosed_ = false;
    std::string givenAddress_;
    bool autoSignInRunning_ = false;  // the sign-in running was started by the program
    bool startInTray_ = false;        // a start with --minimized, until its sign-in is over
    std::function<void(bool)> showMainWindow_;
    login::SignInRetry* retry_;
    login::WaitingTray* waitingTray_;
    std::vector<login::PlaceholderField> fields_;  // address, account, password
    std::unique_ptr<login::LoginLayout> layout_;
    std::unique_ptr<login::SignInTask> signIn_ = std::make_unique<login::SignInTask>();
    std::unique_ptr<login::SignInTask> keyringRead_ = std::make_unique<login::SignInTask>();
};
