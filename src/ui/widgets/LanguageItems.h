// A menu's language items (简体中文, 繁体中文, English): checkable actions whose "hint"
// property holds their language code, one of them checked at a time.
#pragma once

#include <initializer_list>
#include <string>

class QAction;
class QObject;

namespace languageitems {

// Makes the items one exclusive group, owned by owner.
void Group(QObject* owner, std::initializer_list<QAction*> items);
// Checks the item of that code; an unknown or empty code leaves the items as they are.
void Check(std::initializer_list<QAction*> items, const std::string& code);
std::string CodeOf(const QAction* item);

}  // namespace languageitems
