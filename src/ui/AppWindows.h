// The program's five windows, created in their order (the login window first: it sets up the
// API state and is the application's main window) and wired to each other.
#pragma once

#include "AboutUnit.h"
#include "CloseConfirmFormUnit.h"
#include "LoginFormUnit.h"
#include "MainFormUnit.h"
#include "PopWindowUnit.h"

struct AppWindows {
    AppWindows() {
        login.SetMainWindow(&main);
        login.SetAboutForm(&about);
        main.SetLoginWindow(&login);
        main.SetPopWindow(&pop);
        main.SetAboutForm(&about);
        main.SetCloseConfirmForm(&closeConfirm);
        pop.SetMainWindow(&main);
    }
    AppWindows(const AppWindows&) = delete;
    AppWindows& operator=(const AppWindows&) = delete;

    // Members are constructed in this order.
    TLoginForm login;
    TMainForm main;
    TPopWindow pop;
    TAboutForm about;
    TCloseConfirmForm closeConfirm;
};
