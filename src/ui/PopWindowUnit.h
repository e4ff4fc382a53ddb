// The small always-on-top window that slides up at the bottom right of the screen and lists
// the new items of one list for a few seconds. The new items of other lists found meanwhile
// wait their turn and follow, one list at a time.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/ApiState.h"
#include "i18n/LocalizedForms.h"

class NotifyingTimer;

namespace Ui {
class TPopWindow;
}

class TPopWindow : public QWidget, public i18n::TLocalizedForm {
    Q_OBJECT
public:
    TPopWindow();
    ~TPopWindow() override;

    // The main window's side, set by whoever wires the windows: whether someone is signed in
    // to it, and its own restore from the tray or the task bar.
    struct MainWindowHooks {
        std::function<bool()> signedIn;
        std::function<void()> open;
    };
    void SetMainWindow(MainWindowHooks hooks) { mainWindow_ = std::move(hooks); }

    // Set by the main window just for the show; read only inside ShowDataList.
    plenko::TDataResult* NewItemsResult = nullptr;

    void ShowDataList();
    void HideWindow();
    // Hides at once and stops the timer: sign-out and exit end the showing, with nothing left
    // to tick or to click, nor anything waiting.
    void Dismiss();

    // The main window's way to announce the new items of result: shown at once when the popup
    // is hidden, else kept (merged with what already waits for the same list) until the
    // popups before it have gone. result is read during the call only.
    void Announce(plenko::TDataResult* result);
    // The user has the main window in view: nothing that waits is new to them any more.
    void DropWaiting() { waiting_.clear(); }

    // Read-outs for tests.
    plenko::BrowseType ShownKind() const { return shownKind_; }
    int PopTop() const { return popTop_; }
    double LastStepTime() const { return lastStepTime_; }
    int Opacity() const { return opacity_; }
    NotifyingTimer* Timer1() const { return timer1_; }
    // The lists whose announcements wait, in the order they will show.
    std::vector<plenko::BrowseType> WaitingKinds() const;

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
    // What one popup lists: the list kind and its rows, "#id" and title.
    struct Announcement {
        plenko::BrowseType kind = plenko::btTodo;
        std::vector<std::pair<std::string, std::string>> rows;
    };
    static Announcement NewItemsOf(const plenko::TDataResult& result);
    void ShowRows(const Announcement& announcement);
    void Wait(Announcement announcement);
    void ShowNext();

    void FormCreate();
    void FormShow();
    void SetOpacity(int opacity);
    void ShowTitleHovered();
    // Someone is signed in to the main window.
    bool MainWindowSignedIn() const;

    std::unique_ptr<Ui::TPopWindow> ui;
    MainWindowHooks mainWindow_;
    NotifyingTimer* timer1_ = nullptr;
    int popTop_ = 0;
    double lastStepTime_ = 0;
    int opacity_ = 255;
    plenko::BrowseType shownKind_ = plenko::btTodo;
    // At most one per list kind.
    std::vector<Announcement> waiting_;
};
