#include "mainform/PagerBar.h"

#include <QLabel>
#include <algorithm>

#include "ClickableLabel.h"
#include "Look.h"
#include "QtText.h"
#include "strings/StringsUnit.h"

using plenko::ui::ToQ;
using StringsUnit::TextId;

namespace mainform {

PagerBar::PagerBar(QLabel* info, ClickableLabel* prev, ClickableLabel* next, ClickableLabel* last)
    : info_(info), prev_(prev), next_(next), last_(last) {}

QWidget* PagerBar::Panel() const {
    return info_->parentWidget();
}

void PagerBar::Show(const plenko::PageRecord& record) {
    const int page = record.PageID;
    const int pages = record.PageTotal;
    const int perPage = record.RecPerPage;
    const int total = record.RecTotal;

    for (QLabel* label : {info_, static_cast<QLabel*>(prev_), static_cast<QLabel*>(next_),
                          static_cast<QLabel*>(last_)}) {
        label->hide();
    }
    prev_->setText(ToQ(StringsUnit::Text(TextId::rsprevpage)));
    next_->setText(ToQ(StringsUnit::Text(TextId::rsnextpage)));

    if (total <= 0) {
        info_->setText(ToQ(StringsUnit::Text(TextId::rsnodatamessage)));
        info_->show();
        Place();
        return;
    }
    // In 64 bits: a hostile pager must not overflow the arithmetic.
    const int64_t first = std::min<int64_t>(total, (int64_t{page} - 1) * perPage + 1);
    const int64_t last = std::min<int64_t>(total, int64_t{page} * perPage);
    info_->setText(ToQ(StringsUnit::Format(TextId::rspagerinfoformat, static_cast<int>(first),
                                           static_cast<int>(last), total)));
    for (QLabel* label : {static_cast<QLabel*>(prev_), info_, static_cast<QLabel*>(last_),
                          static_cast<QLabel*>(next_)}) {
        label->show();
    }
    prev_->setEnabled(page > 1);
    next_->setEnabled(page < pages);
    last_->setEnabled(pages > 1);
    if (page == pages) {
        last_->setText(ToQ(StringsUnit::Text(TextId::rsfirstpage)));
        last_->setProperty("hint", "first");
    } else {
        last_->setText(ToQ(StringsUnit::Text(TextId::rslastpage)));
        last_->setProperty("hint", "last");
    }
    Place();
}

// Right-aligned from left to right: information, previous, next, jump; 10 from the right edge
// and 6 apart. Hidden labels take no room.
void PagerBar::Place() {
    QWidget* panel = Panel();
    int x = panel->width() - 10;
    for (QLabel* label : {static_cast<QLabel*>(last_), static_cast<QLabel*>(next_),
                          static_cast<QLabel*>(prev_), info_}) {
        if (label->isHidden()) continue;
        const int width = label->sizeHint().width();
        x -= width;
        label->setGeometry(x, 0, width, panel->height());
        x -= 6;
    }
}

void PagerBar::ShowHovered(ClickableLabel* link, bool hovered) {
    if (link) look::SetTextColour(link, hovered ? look::kHeaderBlue : look::kHoverBlue);
}

}  // namespace mainform
