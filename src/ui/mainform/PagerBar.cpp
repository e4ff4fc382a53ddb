#include "ui/mainform/PagerBar.h"

#include <QLabel>
#include <algorithm>
#include <array>
#include <cstdint>

#include "strings/StringsUnit.h"
#include "ui/look/Look.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/QtText.h"

using plenko::ui::ToQ;
using StringsUnit::TextId;

namespace mainform {

namespace {

constexpr int kMargin = 10;  // from the panel's edges
constexpr int kGap = 6;      // between labels
constexpr int kSmallestPixels = 8;

}  // namespace

PagerBar::PagerBar(QLabel* info, ClickableLabel* prev, ClickableLabel* next, ClickableLabel* last)
    : info_(info),
      prev_(prev),
      next_(next),
      last_(last),
      left_(info->parentWidget()->x()),
      textPixels_(info->property("pixelSize").isValid() ? info->property("pixelSize").toInt()
                                                        : info->font().pixelSize()) {}

QWidget* PagerBar::Panel() const {
    return info_->parentWidget();
}

void PagerBar::Show(const plenko::PageRecord& record, int rowsShown) {
    const int page = record.PageID;
    const int pages = record.PageTotal;
    const int perPage = record.RecPerPage;
    int total = record.RecTotal;
    if (rowsShown > 0) {
        // The rows on screen are items up to (page - 1) x per-page + rows; in 64 bits, as a
        // hostile pager must not overflow.
        const int64_t shownUpTo =
            std::clamp<int64_t>((int64_t{page} - 1) * perPage + rowsShown, rowsShown, INT32_MAX);
        total = std::max<int64_t>(total, shownUpTo);
    }

    // Each label is shown or hidden once, to what it ends as: a link that stays in view keeps
    // the keyboard's focus across a page change.
    const bool links = total > 0;
    for (QLabel* label :
         {static_cast<QLabel*>(prev_), static_cast<QLabel*>(next_), static_cast<QLabel*>(last_)}) {
        label->setVisible(links);
    }
    info_->show();
    prev_->setText(ToQ(StringsUnit::Text(TextId::rsprevpage)));
    next_->setText(ToQ(StringsUnit::Text(TextId::rsnextpage)));

    if (total <= 0) {
        info_->setText(ToQ(StringsUnit::Text(TextId::rsnodatamessage)));
        Place();
        return;
    }
    // In 64 bits: a hostile pager must not overflow the arithmetic.
    const int64_t first = std::min<int64_t>(total, (int64_t{page} - 1) * perPage + 1);
    const int64_t last = std::min<int64_t>(total, int64_t{page} * perPage);
    info_->setText(ToQ(StringsUnit::Format(TextId::rspagerinfoformat, static_cast<int>(first),
                                           static_cast<int>(last), total)));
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
// and 6 apart. Hidden labels take no room. A text too long for the panel (totals in the
// billions) first takes the room left of it, up to the tab's left edge, then a smaller size,
// so that it is never cut.
void PagerBar::Place() {
    QWidget* panel = Panel();
    const int right = panel->geometry().right() + 1;  // stays where the layout put it
    const std::array<QLabel*, 4> labels = {last_, next_, prev_, info_};
    QFont font = info_->font();
    font.setPixelSize(textPixels_);
    info_->setFont(font);
    const auto needed = [&] {
        int width = 2 * kMargin - kGap;
        for (QLabel* label : labels)
            if (!label->isHidden()) width += label->sizeHint().width() + kGap;
        return width;
    };
    while (needed() > right && font.pixelSize() > kSmallestPixels) {
        font.setPixelSize(font.pixelSize() - 1);
        info_->setFont(font);
    }
    const int left = std::clamp(right - needed(), 0, left_);
    panel->setGeometry(left, panel->y(), right - left, panel->height());
    int x = panel->width() - kMargin;
    for (QLabel* label : labels) {
        if (label->isHidden()) continue;
        const int width = label->sizeHint().width();
        x -= width;
        label->setGeometry(x, 0, width, panel->height());
        x -= kGap;
    }
}

void PagerBar::ShowHovered(ClickableLabel* link, bool hovered) {
    if (link) look::SetTextColour(link, hovered ? look::kHeaderBlue : look::kHoverBlue);
}

}  // namespace mainform
