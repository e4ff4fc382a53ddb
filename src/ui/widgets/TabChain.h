// The order in which Tab walks a window's controls.
#pragma once

#include <QList>

class QWidget;

namespace widgets {

// Tab goes from each widget to the next in the list. Qt links no widget that takes no focus at
// the moment of linking (a group's members that are not chosen now), so each is linked as if it
// did and then keeps its own focus policy.
void SetTabChain(const QList<QWidget*>& order);

}  // namespace widgets
