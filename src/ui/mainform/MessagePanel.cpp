#include "ui/mainform/MessagePanel.h"

#include <QPlainTextEdit>
#include <algorithm>
#include <cctype>

#include "ui/look/Look.h"
#include "ui/widgets/QtText.h"

namespace mainform {

namespace {

constexpr int kTop = 40;
constexpr int kHeight = 70;
constexpr int kHeightWithHelp = 100;
// The drawn places: the close link at x 299, 45 wide, 6 from the right edge; the help row's
// caption and links at x 7, 80 and 150, 70, 60 and 100 wide; the text 280 wide from x 7.
constexpr int kCloseX = 299;
constexpr int kCloseWidth = 45;
constexpr int kEdge = 6;
constexpr int kHelpX[] = {7, 80, 150};
constexpr int kHelpWidth[] = {70, 60, 100};
constexpr int kGap = 6;
constexpr int kTextX = 7;
constexpr int kTextWidth = 280;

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

MessagePanel::MessagePanel(QWidget* panel, QPlainTextEdit* text) : panel_(panel), text_(text) {}

void MessagePanel::Display(const std::string& text, const std::string& kind) {
    std::string lower = kind;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const MessageStyle* style = &kOtherStyle;
    for (const MessageStyle& candidate : kStyles) {
        if (lower == candidate.kind) style = &candidate;
    }
    text_->setPlainText(plenko::ui::ToQ(text));
    look::SetBackground(panel_, style->background);
    look::SetBackground(text_, style->background);
    look::SetBackground(text_->viewport(), style->background);
    look::SetTextColour(text_, style->text);
    const int width = panel_->parentWidget()->width();
    const bool help = lower == "danger";
    panel_->setGeometry(0, kTop, width, help ? kHeightWithHelp : kHeight);
    FitTexts();
    // Out of the panel's height the help row is out of view: hidden as well, so that its links
    // are no Tab stops then.
    for (const char* name : {"LabelMenu17", "LabelMenu18", "LabelMenu19"}) {
        if (auto* row = panel_->findChild<QWidget*>(name)) row->setVisible(help);
    }
    panel_->raise();
    panel_->show();
}

// Each caption whole in any language: a link keeps its drawn place while its text fits and
// moves (the close link to the left, a help link to the right of the one before) when not.
void MessagePanel::FitTexts() {
    if (auto* close = panel_->findChild<QWidget*>("LabelMessageClose")) {
        const int width = std::max(kCloseWidth, close->sizeHint().width());
        const int x = std::min(kCloseX, panel_->width() - kEdge - width);
        close->setGeometry(x, close->y(), width, close->height());
        text_->setGeometry(kTextX, text_->y(), std::min(kTextWidth, x - kGap - kTextX),
                           text_->height());
    }
    int right = 0;
    const char* const names[] = {"LabelMenu17", "LabelMenu18", "LabelMenu19"};
    for (int i = 0; i < 3; ++i) {
        auto* link = panel_->findChild<QWidget*>(names[i]);
        if (link == nullptr) continue;
        const int x = i == 0 ? kHelpX[0] : std::max(kHelpX[i], right + kGap);
        link->setGeometry(x, link->y(), std::max(kHelpWidth[i], link->sizeHint().width()),
                          link->height());
        right = link->geometry().right() + 1;
    }
}

void MessagePanel::Hide() {
    panel_->hide();
}

void MessagePanel::KeepOnTop() {
    panel_->raise();
}

}  // namespace mainform
