/*
 * Wraps Qt's event delivery and sorts what a handler throws by type.
 */
#include "app/NotifierApplication.h"

#include <exception>
#include <new>

#include "platform/OutOfMemory.h"
#include "platform/Trace.h"

bool NotifierApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise take it.
        platform::EndForLackOfMemory();
    } catch (const std::exception& error) {
        plenko::Trace("notify", error.what());
    } catch (...) {
        plenko::Trace("notify", "unknown exception");
    }
    // Reports the event as not handled.
    return false;
}
