// The main window's four tabs, in the order of their list kinds, built once from the form.
#pragma once

#include <array>

#include "ui/mainform/TabPage.h"

namespace Ui {
class TMainForm;
}

namespace mainform {

class TabPages {
public:
    explicit TabPages(const Ui::TMainForm& ui);

    TabPage& operator[](plenko::BrowseType tab) { return pages_[static_cast<size_t>(tab)]; }
    const TabPage& operator[](plenko::BrowseType tab) const {
        return pages_[static_cast<size_t>(tab)];
    }
    // The tab of a tab label, filter bar, grid or pager panel, by its tag.
    TabPage& Of(const QObject* tagged) { return (*this)[TabOfTag(tagged)]; }

    auto begin() { return pages_.begin(); }
    auto end() { return pages_.end(); }
    auto begin() const { return pages_.begin(); }
    auto end() const { return pages_.end(); }

private:
    std::array<TabPage, plenko::kBrowseTypeCount> pages_;
};

}  // namespace mainform
