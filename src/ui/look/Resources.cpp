#include "ui/look/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function of the global namespace: this stays outside any namespace.
void InitTrayResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(tray);
        return true;
    }();
    (void)registered;
}
