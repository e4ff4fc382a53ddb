// What screen readers are told of the widgets Qt cannot describe by itself: a ClickableLabel
// by its kind (button, menu button, link, page tab, radio-like choice) with its chosen state
// and a press action, and any other widget whose "accessibleRole" property holds a
// QAccessible::Role (the tab row, the filter bars, the popup).
#pragma once

class QString;
class QWidget;

namespace widgets {

// Installs the roles once; every ClickableLabel does it when it is made.
void InstallAccessibleRoles();

// A widget's role for screen readers, in place of the one Qt gives its class.
void SetAccessibleRole(QWidget* widget, int role);

// Says whether the widget (one with a role set above) is busy, as a list is while it loads.
void SetAccessibleBusy(QWidget* widget, bool busy);

// A caption as it is read: without the arrow and the cross that only draw a menu or a close.
QString SpokenText(const QString& caption);

}  // namespace widgets
