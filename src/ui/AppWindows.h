// The program's five windows, created in their order (the login window first: it sets up the
// API state and is the application's main window) and wired to each other.
#pragma once

#include <QThreadPool>

#include "ui/AboutUnit.h"
#include "ui/CloseConfirmFormUnit.h"
#include "ui/LoginFormUnit.h"
#include "ui/MainFormUnit.h"
#include "ui/PopWindowUnit.h"

struct AppWindows {
    AppWindows() {
        login.SetMainWindow(&main);
        login.SetShowMainWindow([this](bool inTray) {
            if (inTray)
                main.ShowInTray();
            else
                main.ShowInFront();
        });
        login.SetAboutForm(&about);
        main.SetLoginWindow(&login);
        main.SetPopWindow(&pop);  // both ways: the popup reaches the main window by hooks
        main.SetAboutForm(&about);
        main.SetCloseConfirmForm(&closeConfirm);
    }
    AppWindows(const AppWindows&) = delete;
    AppWindows& operator=(const AppWindows&) = delete;

    // What a second start with the same settings asks for: the main window when signed in
    // (back from the tray or the task bar), else the login window.
    void BringForward(const QString& activationToken = {}) {
        if (!main.NotReady()) {
            main.ShowInFront(activationToken);
            return;
        }
        login.BringForward(activationToken);
    }

    // Qt's raster painting splits large fills over its global thread pool, whose threads would
    // then idle for half a minute after each paint: they end as soon as they are done. First,
    // so that it holds while the windows below draw their pictures.
    struct PoolThreadsEndWhenIdle {
        PoolThreadsEndWhenIdle() { QThreadPool::globalInstance()->setExpiryTimeout(0); }
    } poolThreads;

    // Members are constructed in this order.
    TLoginForm login;
    TMainForm main;
    TPopWindow pop;
    TAboutForm about;
    TCloseConfirmForm closeConfirm;
};
