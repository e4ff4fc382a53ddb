/*
 * Joins menu actions into an exclusive group, so that checking the one whose property matches a
 * code unchecks the others.
 */
#include "ui/widgets/LanguageItems.h"

#include <QAction>
#include <QActionGroup>

namespace languageitems {

void Group(QObject* owner, std::initializer_list<QAction*> items) {
    auto* group = new QActionGroup(owner);
    group->setExclusive(true);
    for (QAction* item : items) group->addAction(item);
}

void Check(std::initializer_list<QAction*> items, const std::string& code) {
    // An item without the property also yields an empty code and would match.
    if (code.empty()) return;
    for (QAction* item : items)
        if (CodeOf(item) == code) item->setChecked(true);
}

std::string CodeOf(const QAction* item) {
    return item->property("hint").toString().toStdString();
}

}  // namespace languageitems
