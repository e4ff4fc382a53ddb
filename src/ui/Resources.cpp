#include "Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function of the global namespace: these stay outside any namespace.

void InitLoginResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(login);
        return true;
    }();
    (void)registered;
}

void InitMainResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(main);
        return true;
    }();
    (void)registered;
}
