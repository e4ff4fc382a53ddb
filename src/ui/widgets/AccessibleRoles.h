// What screen readers are told of widgets Qt cannot describe by their class: a widget whose
// "accessibleRole" property holds a QAccessible::Role (the windows, the tab row, the filter
// bars, the popup), with its busy state. ClickableLabel describes itself by its kind.
#pragma once

class QWidget;

namespace widgets {

// A widget's role for screen readers, in place of the one Qt gives its class.
void SetAccessibleRole(QWidget* widget, int role);

// Says whether the widget (one with a role set above) is busy, as a list is while it loads.
void SetAccessibleBusy(QWidget* widget, bool busy);

}  // namespace widgets
