// The small always-on-top window that slides up at the bottom right of the screen and lists
// the new items of one list for a few seconds.
#pragma once

#include <QWidget>
#include <memory>

#include "api/ApiState.h"
#include "i18n/LocalizedForms.h"

class NotifyingTimer;
class TMainForm;

namespace Ui {
class TPopWindow;
}

class TPopWindow : public QWidget, public i18n::TLocalizedForm {
    Q_OBJECT
public:
    TPopWindow();
    ~TPopWindow() override;

    void SetMainWindow(QWidget* mainWindow) { MainWindow = mainWindow; }

    // Set by the main window just for the show; read only inside ShowDataList.
    plenko::TDataResult* NewItemsResult = nullptr;
    QWidget* MainWindow = nullptr;

    void ShowDataList();
    void HideWindow();
    // Hides at once and stops the timer: sign-out and exit end the showing, with nothing left
    // to tick or to click.
    void Dismiss();

    // Read-outs for tests.
    plenko::BrowseType ShownKind() const { return shownKind_; }
    int PopTop() const { return popTop_; }
    double LastStepTime() const { return lastStepTime_; }
    int Opacity() const { return opacity_; }
    NotifyingTimer* Timer1() const { return timer1_; }

public slots:
    // Timer1 slides the window up, waits and fades it out; these are its tick, switch-on and
    // switch-off.
    void Timer1Timer();
    void Timer1StartTimer();
    void Timer1StopTimer();
    // SpeedButton1 is the close button at the top right.
    void SpeedButton1Click();
    // Label1 is the title (the list and its count of new items); a click brings the main window
    // back.
    void Label1lClick();
    void Label1MouseEnter();
    void Label1MouseLeave();
    void StringGridDataListClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void SetOpacity(int opacity);
    void ShowTitleHovered();
    // The main window while someone is signed in to it, else null.
    TMainForm* SignedInMainWindow() const;

    std::unique_ptr<Ui::TPopWindow> ui;
    NotifyingTimer* timer1_ = nullptr;
    int popTop_ = 0;
    double lastStepTime_ = 0;
    int opacity_ = 255;
    plenko::BrowseType shownKind_ = plenko::btTodo;
};
