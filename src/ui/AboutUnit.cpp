#include "ui/AboutUnit.h"

#include <exception>

#include "api/PlenkoAPIUnit.h"
#include "api/WebAddresses.h"
#include "platform/Browser.h"
#include "ui/look/Look.h"
#include "ui/look/Pictures.h"
#include "ui/widgets/HiddenWindowRelease.h"
#include "ui/widgets/QtText.h"
#include "ui/widgets/ScreenFit.h"
#include "ui/widgets/ScreenInfo.h"
#include "ui_AboutUnit.h"

namespace {

// The links' background follows the mouse; the rest of their look is in the .ui.
const QColor kLinkColour(0x51, 0xA2, 0xEE);
const QColor kLinkHoverColour(0x3E, 0x95, 0xE6);

}  // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent), i18n::TLocalizedForm(this, "TAboutForm"), ui(new Ui::TAboutForm) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(500, 280);
    setWindowIcon(PictureIcon(QStringLiteral("app")));

    look::ApplyPixelSizes(this);
    for (ClickableLabel* label : {ui->LabelVersion1, ui->LabelVersion2, ui->LabelVersion3}) {
        look::SetBackground(label, kLinkColour);
        connect(label, &ClickableLabel::mouseEntered, this, &TAboutForm::LabelMouseEnter);
        connect(label, &ClickableLabel::mouseLeft, this, &TAboutForm::LabelMouseLeave);
    }
    for (ClickableLabel* link : {ui->LabelVersion2, ui->LabelVersion3})
        link->SetKind(ClickableLabel::Kind::Link);
    ui->LabelVersion1->hide();  // no update check: never shown, so it takes no mouse events
    connect(ui->LabelVersion2, &ClickableLabel::clicked, this, &TAboutForm::LabelVersion2Click);
    connect(ui->LabelVersion3, &ClickableLabel::clicked, this, &TAboutForm::LabelVersion3Click);
    widgets::ReleaseBackingStoreWhileHidden(this);
    widgets::KeepInsideScreen(this);
    FormCreate();
}

// Out of line, where Ui::TAboutForm is complete.
TAboutForm::~TAboutForm() = default;

void TAboutForm::FormCreate() {
    const std::string version =
        plenko::FormatVersion("build %d.%d.%d ") + plenko::FormatVersion("%s");
    ui->LabelVersion->setText(plenko::ui::ToQ(version));
}

void TAboutForm::LabelMouseEnter() {
    if (auto* label = qobject_cast<QWidget*>(sender()))
        look::SetBackground(label, kLinkHoverColour);
}

void TAboutForm::LabelMouseLeave() {
    if (auto* label = qobject_cast<QWidget*>(sender())) look::SetBackground(label, kLinkColour);
}

void TAboutForm::LabelVersion2Click() {
    platform::OpenUrl(web::ProductWebsite());
}

void TAboutForm::LabelVersion3Click() {
    platform::OpenUrl(web::SourceCodePage());
}

void TAboutForm::showEvent(QShowEvent* event) {
    // In the middle of the screen at every display.
    const QRect screen = PrimaryScreenGeometry().bounds;
    move(screen.center() - rect().center());
    widgets::FitInsideScreen(this);
    // Drawn for each display and dropped after it: the dialog is rarely open.
    ui->Image1->setPixmap(
        PicturePixmap(QStringLiteral("about-background"), size(), devicePixelRatioF()));
    QDialog::showEvent(event);
}

void TAboutForm::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    ui->Image1->clear();
}
