/*
 * Passes each dialog to one replaceable function kept in a static local, or to exec() while that
 * is empty.
 */
#include "ui/widgets/ModalHook.h"

#include <QDialog>

namespace {
ModalAnswer& Answer() {
    static ModalAnswer answer;
    return answer;
}
}  // namespace

int ShowModal(QDialog* dialog) {
    if (Answer()) return Answer()(dialog);
    return dialog->exec();
}

void SetModalAnswerForTesting(ModalAnswer answer) {
    Answer() = std::move(answer);
}
