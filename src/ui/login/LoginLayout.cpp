/*
 * Fits the login form's widgets to the form's size and to the length of their captions. The
 * constructor registers the edges each widget holds to, relative to the drawn size.
 * FitTextsToCaptions adjusts widths and ends in Place, which applies the anchors to the form's
 * present size. ShowBackground scales to the image label's current box, so it belongs after Place.
 */
#include "ui/login/LoginLayout.h"

#include <algorithm>
#include <initializer_list>

#include "ui/look/Pictures.h"
#include "ui_LoginFormUnit.h"

namespace login {

namespace {

constexpr int kCheckBoxDrawnWidth = 70;

}  // namespace

LoginLayout::LoginLayout(QWidget* form, Ui::TLoginForm* ui)
    : form_(form), ui_(ui), anchors_(kDrawnSize) {
    anchors_.Add(ui->ImageBackground, Anchors::Left | Anchors::Right | Anchors::Bottom);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->ShapeAddress, ui->EditAddress, ui->ShapeUsername, ui->EditUsername,
             ui->ShapePassword, ui->EditPassword, ui->BitBtnLogin, ui->MemoMessager,
             ui->LabelReadKeyring, ui->LabelResult1})
        anchors_.Add(widget, Anchors::Left | Anchors::Right);
    anchors_.Add(ui->LabelBtnLanguage, Anchors::Right);
    anchors_.Add(ui->LabelBtnAbout, Anchors::Right);
}

void LoginLayout::FitTextsToCaptions() {
    for (QLabel* label : {ui_->LabelBtnLanguage, ui_->LabelBtnAbout})
        anchors_.FitWidth(label, label->sizeHint().width());
    // The first box stops short of the second one.
    const int rooms[] = {ui_->CheckBoxAutoSignIn->x() - ui_->CheckBoxRememberMe->x() - 4,
                         ui_->Panel1->width() - ui_->CheckBoxAutoSignIn->x()};
    QCheckBox* boxes[] = {ui_->CheckBoxRememberMe, ui_->CheckBoxAutoSignIn};
    for (int i = 0; i < 2; ++i) {
        // The room has the last word: a hint of 120 with 100 free gives 100, and a room under 70
        // cuts even the drawn width.
        const int wanted = std::max(kCheckBoxDrawnWidth, boxes[i]->sizeHint().width());
        boxes[i]->resize(std::min(wanted, rooms[i]), boxes[i]->height());
    }
    Place();
}

void LoginLayout::Place() {
    anchors_.Apply(form_->size());
}

void LoginLayout::ShowBackground() {
    if (!form_->isVisible()) return;
    // Stretched to the picture's box, keeping its proportions, from the top left corner.
    const QString name = QStringLiteral("login-background");
    QLabel* image = ui_->ImageBackground;
    const QSize size = PictureSize(name).scaled(image->size(), Qt::KeepAspectRatio);
    const QPixmap shown = image->pixmap();
    // Compared in logical pixels; a repeated call at an unchanged size keeps the pixmap.
    if (!shown.isNull() && shown.deviceIndependentSize().toSize() == size) return;
    image->setPixmap(PicturePixmap(name, size, form_->devicePixelRatioF()));
}

// Leaves the label with a null pixmap, which makes the next ShowBackground on a visible form set
// it again.
void LoginLayout::DropBackground() {
    ui_->ImageBackground->clear();
}

}  // namespace login
