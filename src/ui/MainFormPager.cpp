// The pager under each grid.
#include <QLabel>

#include "ClickableLabel.h"
#include "Look.h"
#include "MainFormUnit.h"
#include "api/PlenkoAPIUnit.h"
#include "strings/StringsUnit.h"

using plenko::BrowseType;
using StringsUnit::TextId;

namespace {
// Turns a tab's page record into the pager's text, links and positions, and a click on a link back
// into a page load. ShowPager sets the texts first and then calls PlacePager, which measures them.
// The jump link serves both ends of the list: its "hint" property holds the direction that
// LabelPagerBtnClick hands to LoadTabData.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
}  // namespace

void TMainForm::ShowPager(const plenko::PageRecord& record, BrowseType tab) {
    const PagerLabels labels = Pager(tab);
    const int page = record.PageID;
    const int pages = record.PageTotal;
    const int perPage = record.RecPerPage;
    const int total = record.RecTotal;

    // Everything is hidden first, so an empty list shows the information label alone, and
    // PlacePager leaves no gaps for the rest.
    for (QLabel* label : {labels.info, static_cast<QLabel*>(labels.prev),
                          static_cast<QLabel*>(labels.next), static_cast<QLabel*>(labels.last)}) {
        label->hide();
    }
    labels.prev->setText(Q(StringsUnit::Text(TextId::rsprevpage)));
    labels.next->setText(Q(StringsUnit::Text(TextId::rsnextpage)));

    if (total <= 0) {
        labels.info->setText(Q(StringsUnit::Text(TextId::rsnodatamessage)));
        labels.info->show();
        PlacePager(tab);
        return;
    }
    // In 64 bits: a hostile pager must not overflow the arithmetic.
    const int64_t first = std::min<int64_t>(total, (int64_t{page} - 1) * perPage + 1);
    // Page 3 with 20 per page and 45 records gives first = min(45, 41) = 41 and last = min(45, 60)
    // = 45.
    const int64_t last = std::min<int64_t>(total, int64_t{page} * perPage);
    labels.info->setText(Q(StringsUnit::Format(TextId::rspagerinfoformat, static_cast<int>(first),
                                               static_cast<int>(last), total)));
    for (QLabel* label : {static_cast<QLabel*>(labels.prev), labels.info,
                          static_cast<QLabel*>(labels.last), static_cast<QLabel*>(labels.next)}) {
        label->show();
    }
    labels.prev->setEnabled(page > 1);
    labels.next->setEnabled(page < pages);
    labels.last->setEnabled(pages > 1);
    // On the last page the jump link leads back to the first. With a single page it also reads
    // "first", but was disabled above.
    if (page == pages) {
        labels.last->setText(Q(StringsUnit::Text(TextId::rsfirstpage)));
        labels.last->setProperty("hint", "first");
    } else {
        labels.last->setText(Q(StringsUnit::Text(TextId::rslastpage)));
        labels.last->setProperty("hint", "last");
    }
    PlacePager(tab);
}

// Right-aligned from left to right: information, previous, next, jump; 10 from the right edge
// and 6 apart. Hidden labels take no room.
void TMainForm::PlacePager(BrowseType tab) {
    const PagerLabels labels = Pager(tab);
    QWidget* panel = labels.info->parentWidget();
    int x = panel->width() - 10;
    for (QLabel* label : {static_cast<QLabel*>(labels.last), static_cast<QLabel*>(labels.next),
                          static_cast<QLabel*>(labels.prev), labels.info}) {
        // isHidden() reports the label's own hidden flag, so the layout also works while the
        // window or tab is not on screen.
        if (label->isHidden()) continue;
        const int width = label->sizeHint().width();
        x -= width;
        // In a panel 400 wide, a jump label of 40 starts at 350, and the next label ends at 344.
        label->setGeometry(x, 0, width, panel->height());
        x -= 6;
    }
}

void TMainForm::LabelPagerBtnClick(ClickableLabel* link) {
    try {
        if (!link || !link->isEnabled()) return;
        // The tab number sits on the parent panel. A missing property reads as 0, and numbers
        // outside 0 to 3 fall back to the first tab.
        const int tag = link->parentWidget()->property("tag").toInt();
        const BrowseType tab =
            plenko::BrowseTypes[static_cast<size_t>(tag < 0 || tag > 3 ? 0 : tag)];
        LoadTabData(tab, link->property("hint").toString().toStdString(), false);
    } catch (const std::exception& error) {
        plenko::Trace("LabelPagerBtnClick", error.what());
    }
}

void TMainForm::LabelPagerPrevMouseEnter(ClickableLabel* link) {
    if (link) look::SetTextColour(link, look::kHeaderBlue);
}

void TMainForm::LabelPagerPrevMouseLeave(ClickableLabel* link) {
    if (link) look::SetTextColour(link, look::kHoverBlue);
}
