// The message panel over the top of the current tab.
#include <QPlainTextEdit>
#include <algorithm>
#include <cctype>

#include "Look.h"
#include "MainFormUnit.h"
#include "api/PlenkoAPIUnit.h"
#include "platform/Browser.h"
#include "ui_MainFormUnit.h"
#include "api/WebAddresses.h"

namespace {

// Fills, colours and shows the message panel, and opens two help pages in the browser.
// DisplayMessage looks the message kind up in the colour table and lays the panel over the window,
// and HideMessage takes it away again.
struct MessageStyle {
    const char* kind;
    QColor background;
    QColor text;
};

const MessageStyle kStyles[] = {
    {"warning", QColor(0xFF, 0xF4, 0xE5), QColor(0xE4, 0x86, 0x00)},
    {"success", QColor(0xE5, 0xFF, 0xE6), QColor(0x23, 0x9F, 0x24)},
    {"special", QColor(0xF7, 0xE5, 0xFF), QColor(0x89, 0x57, 0xA1)},
    {"info", QColor(0xE5, 0xF9, 0xFF), QColor(0x39, 0xB3, 0xD7)},
    {"important", QColor(0xFF, 0xF3, 0xE5), QColor(0x81, 0x51, 0x1C)},
    {"danger", QColor(0xFF, 0xE6, 0xE5), QColor(0xD2, 0x32, 0x2D)},
};
const MessageStyle kOtherStyle{"", QColor(0xF1, 0xF1, 0xF1), QColor(0x33, 0x33, 0x33)};

}  // namespace

void TMainForm::DisplayMessage(const std::string& text, const std::string& kind) {
    std::string lower = kind;
    // Lets "Warning" match "warning". The lambda takes unsigned char because tolower is undefined
    // for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // An empty or unknown kind keeps this grey style, since nothing in the loop replaces it.
    const MessageStyle* style = &kOtherStyle;
    for (const MessageStyle& candidate : kStyles) {
        if (lower == candidate.kind) style = &candidate;
    }
    ui->MemoMessager->setPlainText(QString::fromStdString(text));
    look::SetBackground(ui->PanelMessage, style->background);
    look::SetBackground(ui->MemoMessager, style->background);
    // The text area paints on its viewport, a widget of its own, so that needs the colour too.
    look::SetBackground(ui->MemoMessager->viewport(), style->background);
    look::SetTextColour(ui->MemoMessager, style->text);
    // Full window width from 40 down; "danger" gets 100 in height, other kinds 70.
    ui->PanelMessage->setGeometry(0, 40, width(), lower == "danger" ? 100 : 70);
    ui->PanelMessage->raise();
    ui->PanelMessage->show();
}

void TMainForm::HideMessage() {
    ui->PanelMessage->hide();
}

void TMainForm::LabelMessageCloseClick() {
    HideMessage();
}

void TMainForm::LabelMenu18Click() {
    // An exception must not escape into Qt's event loop, so it ends in the trace.
    try {
        platform::OpenUrl(web::HelpPermissionsPage());
    } catch (const std::exception& error) {
        plenko::Trace("LabelMenu18Click", error.what());
    }
}

void TMainForm::LabelMenu19Click() {
    try {
        platform::OpenUrl(web::HelpApiPage());
    } catch (const std::exception& error) {
        plenko::Trace("LabelMenu19Click", error.what());
    }
}
