// The login window: the program's first window. Checks the sign-in data, signs in on a worker,
// remembers the sign-in and signs in by itself when asked to. Closing it ends the program.
#pragma once

#include <QWidget>
#include <any>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "i18n/LocalizedForms.h"
#include "worker/TBackgroundWorker.h"

class QAction;
class QActionGroup;
class QLineEdit;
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
    void SetMainWindow(QWidget* mainWindow);
    void SetAboutForm(TAboutForm* aboutForm);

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
    bool SignInRunning() const { return signInRunning_; }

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Anchored {
        QWidget* widget;
        QRect design;
        bool right;   // follows the right edge
        bool left;    // keeps its left edge (with right: widens)
        bool bottom;  // follows the bottom edge (stretches with top)
    };

    void StartSignIn(bool fromButton);
    void CheckLanguageItem(const std::string& code);
    std::string TitleText() const;
    void RefreshPlaceholders();
    void FitTextsToCaptions();
    void ApplyAnchors();
    void ShowBackground();
    QString Hint(const QLineEdit* edit) const;
    bool Unfilled(const QLineEdit* edit) const;

    Ui::TLoginForm* ui;
    QActionGroup* languageGroup_ = nullptr;
    QWidget* mainWindow_ = nullptr;
    TAboutForm* aboutForm_ = nullptr;
    bool signInRunning_ = false;
    bool busyCaption_ = false;  // the button shows the busy caption of a sign-in it started
    bool formClosed_ = false;
    std::optional<std::string> pendingLang_;
    // The placeholder each edit showed last, so a language switch can replace a stale one.
    std::array<QString, 3> shownHints_;
    std::vector<Anchored> anchored_;
};
