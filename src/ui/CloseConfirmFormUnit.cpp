/*
 * Turns the user's choice into the dialog's result code. A radio click copies the button's tag
 * into SelectedOption; Button1 then ends the dialog with that value and records it, or -1, in
 * plenko::User.CloseOption. Dismissing the dialog ends it with kMinimise and leaves CloseOption as
 * it was. Each show widens the captions to fit their translation.
 */
#include "ui/CloseConfirmFormUnit.h"

#include <algorithm>
#include <array>

#include "api/PlenkoAPIUnit.h"
#include "ui/look/Look.h"
#include "ui/look/Pictures.h"
#include "ui/widgets/HiddenWindowRelease.h"
#include "ui/widgets/ScreenFit.h"
#include "ui_CloseConfirmFormUnit.h"

TCloseConfirmForm::TCloseConfirmForm(QWidget* parent)
    : QDialog(parent),
      i18n::TLocalizedForm(this, "TCloseConfirmForm"),
      ui(new Ui::TCloseConfirmForm) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(265, 164);
    setWindowIcon(PictureIcon(QStringLiteral("app")));
    look::ApplyPixelSizes(this);
    for (QWidget* control : std::initializer_list<QWidget*>{ui->RadioButton1, ui->RadioButton2,
                                                            ui->CheckBox1, ui->Button1})
        look::UseFocusMark(control);

    connect(ui->RadioButton1, &QRadioButton::clicked, this, &TCloseConfirmForm::RadioButton1Click);
    connect(ui->RadioButton2, &QRadioButton::clicked, this, &TCloseConfirmForm::RadioButton1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TCloseConfirmForm::Button1Click);
    widgets::ReleaseBackingStoreWhileHidden(this);
    widgets::KeepInsideScreen(this);
    FormCreate();
}

// Out of line, where Ui::TCloseConfirmForm is complete.
TCloseConfirmForm::~TCloseConfirmForm() = default;

// Runs from the constructor, not at each show, so an earlier click still counts at the next
// display.
void TCloseConfirmForm::FormCreate() {
    SelectedOption = kExit;
}

void TCloseConfirmForm::RadioButton1Click() {
    if (QObject* radio = sender()) SelectedOption = radio->property("tag").toInt();
}

void TCloseConfirmForm::Button1Click() {
    // Unticked, -1 replaces a choice stored before, while done() still returns the current one.
    plenko::User.CloseOption = ui->CheckBox1->isChecked() ? SelectedOption : -1;
    done(SelectedOption);
}

// Escape arrives here too, through QDialog's own key handling.
void TCloseConfirmForm::reject() {
    done(kMinimise);
}

void TCloseConfirmForm::showEvent(QShowEvent* event) {
    // Translated captions may be wider than the Chinese ones the places were drawn for.
    for (QWidget* text : std::initializer_list<QWidget*>{ui->Label1, ui->RadioButton1,
                                                         ui->RadioButton2, ui->CheckBox1}) {
        // The check box must end 4 pixels before Button1, the others 8 before the window's edge:
        // at x = 20 in the 265-wide dialog, room is 265 - 8 - 20 = 237.
        const int edge = text == ui->CheckBox1 ? ui->Button1->x() - 4 : width() - 8;
        const int room = edge - text->x();
        text->resize(std::min(room, std::max(text->width(), text->sizeHint().width())),
                     text->height());
    }
    QDialog::showEvent(event);
}

bool TCloseConfirmForm::focusNextPrevChild(bool next) {
    // Qt makes the radio buttons of one parent a single Tab stop, so Tab would never reach
    // "直接退出" while "最小化" comes first; here every control is a stop.
    const std::array<QWidget*, 4> order = {ui->RadioButton2, ui->CheckBox1, ui->RadioButton1,
                                           ui->Button1};
    const auto current = std::find(order.begin(), order.end(), focusWidget());
    // Also taken when nothing has the focus, since a null pointer is not in the list.
    if (current == order.end()) return QDialog::focusNextPrevChild(next);
    const int count = static_cast<int>(order.size());
    int index = static_cast<int>(current - order.begin());
    for (int step = 1; step < count; ++step) {
        // Adding count - 1 steps back without going negative: from index 0, (0 + 3) % 4 = 3, which
        // is Button1.
        index = (index + (next ? 1 : count - 1)) % count;
        QWidget* candidate = order[static_cast<size_t>(index)];
        if (candidate->isVisible() && candidate->isEnabled()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QDialog::focusNextPrevChild(next);
}
