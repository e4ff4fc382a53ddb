// The dialog that asks what closing the main window does: exit, or minimise to the tray.
#pragma once

#include <QDialog>
#include <memory>

#include "i18n/LocalizedForms.h"

namespace Ui {
class TCloseConfirmForm;
}

class TCloseConfirmForm : public QDialog, public i18n::TLocalizedForm {
    Q_OBJECT
public:
    explicit TCloseConfirmForm(QWidget* parent = nullptr);
    ~TCloseConfirmForm() override;

    static constexpr int kExit = 1;
    static constexpr int kMinimise = 2;

    // 1 exit, 2 minimise; the tag of the selected radio button.
    int SelectedOption = kExit;

private slots:
    void FormCreate();
    void RadioButton1Click();
    void Button1Click();

protected:
    // The title-bar close button ends the display with 2 and stores nothing.
    void reject() override;
    void showEvent(QShowEvent* event) override;
    // Tab stops at each radio button of its own, in the dialog's tab order.
    bool focusNextPrevChild(bool next) override;

private:
    std::unique_ptr<Ui::TCloseConfirmForm> ui;
};
