// Every modal display goes through here, so that tests can answer dialogs in advance instead
// of blocking in exec().
#pragma once

#include <functional>

class QDialog;

using ModalAnswer = std::function<int(QDialog* dialog)>;

// Shows the dialog modally and returns its result, or the test hook's answer when one is set.
int ShowModal(QDialog* dialog);
// An empty function restores real modal displays.
void SetModalAnswerForTesting(ModalAnswer answer);
