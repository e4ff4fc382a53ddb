// The pager under a list grid: "first-last of total", the previous and next page, and a jump
// to the last page (or back to the first from the last).
#pragma once

#include <array>

#include "api/ApiState.h"

class ClickableLabel;
class QLabel;
class QWidget;

namespace mainform {

class PagerBar {
public:
    PagerBar(QLabel* info, ClickableLabel* prev, ClickableLabel* next, ClickableLabel* last);

    QWidget* Panel() const;
    QLabel* Info() const { return info_; }
    // Previous, next, jump: the links whose page request is their "hint" property.
    std::array<ClickableLabel*, 3> Links() const { return {prev_, next_, last_}; }

    // rowsShown: the rows of the page in the grid. A total below what they show (a server
    // that sends a negative or no "recTotal") counts them instead.
    void Show(const plenko::PageRecord& record, int rowsShown = 0);
    static void ShowHovered(ClickableLabel* link, bool hovered);

private:
    void Place();

    QLabel* info_;
    ClickableLabel* prev_;
    ClickableLabel* next_;
    ClickableLabel* last_;
    int left_;        // the panel's left edge as laid out
    int textPixels_;  // the information text's size as laid out
};

}  // namespace mainform
