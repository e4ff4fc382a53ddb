// Where the login window's widgets sit: anchored as they were drawn, captions fitted to
// translated texts, and the background picture drawn to the window's size while it is shown.
#pragma once

#include <QSize>

#include "ui/widgets/Anchors.h"

class QWidget;

namespace Ui {
class TLoginForm;
}

namespace login {

class LoginLayout {
public:
    // The client area the window was drawn for.
    static constexpr QSize kDrawnSize{285, 555};

    LoginLayout(QWidget* form, Ui::TLoginForm* ui);

    // Translated captions may be longer than the Chinese ones the places were drawn for: the
    // top-right labels grow to the left, the check boxes to the right. Then places.
    void FitTextsToCaptions();
    // Places every widget for the window's size now.
    void Place();
    // Drawn only while shown: the window sits hidden for most of a run, and then it keeps no
    // pixel buffer of its picture.
    void ShowBackground();
    void DropBackground();

private:
    QWidget* form_;
    Ui::TLoginForm* ui_;
    Anchors anchors_;
};

}  // namespace login
