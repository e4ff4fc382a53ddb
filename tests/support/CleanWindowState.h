// The clean state of the window tests: that of CleanState, and the window layer's own put back
// too, the answer given to modal dialogs and the language the windows were switched to. Held
// as the first member of a window fixture, it resets after the fixture's windows are gone.
#pragma once

#include "i18n/LocalizedForms.h"
#include "support/CleanState.h"
#include "ui/widgets/ModalHook.h"

namespace testsupport {

class CleanWindowState : public CleanState {
public:
    CleanWindowState() { ResetWindows(); }
    ~CleanWindowState() { ResetWindows(); }

    static void ResetWindows() {
        SetModalAnswerForTesting({});
        i18n::TLocalizedForm::ResetForTesting();
    }
};

}  // namespace testsupport
