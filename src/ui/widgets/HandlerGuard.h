// The edge of every event handler: Qt aborts the program when an exception reaches its event
// loop, so a handler's body runs inside one of these and a failure ends only that event. A
// failed allocation (Qt's own throws std::bad_alloc too) ends the program instead.
#pragma once

#include <exception>
#include <new>
#include <utility>

#include "platform/OutOfMemory.h"
#include "platform/Trace.h"

namespace plenko::ui {

// Runs body; an exception it throws is traced under name (the handler's) and goes no further.
template <typename Body>
void Guard(const char* name, Body&& body) {
    try {
        std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        platform::EndForLackOfMemory();
    } catch (const std::exception& error) {
        plenko::Trace(name, error.what());
    }
}

// Runs body; an exception it throws goes to onFailure, for handlers that must undo state or
// tell the user rather than only trace.
template <typename Body, typename OnFailure>
void GuardOr(Body&& body, OnFailure&& onFailure) {
    try {
        std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        platform::EndForLackOfMemory();
    } catch (const std::exception& error) {
        std::forward<OnFailure>(onFailure)(error);
    }
}

}  // namespace plenko::ui
