// The window-thread object that worker bodies post their relays to.
#pragma once

#include <QObject>

namespace worker {

class WorkerRelay : public QObject {
    Q_OBJECT
public:
    // Created on the window thread (by the first worker), so queued calls run there.
    static WorkerRelay* Instance();

    // Called by name through a queued call, so that Qt Core alone allocates and frees the
    // posted call: ThreadSanitizer cannot see the ordering inside Debian's uninstrumented Qt,
    // and a call it allocated in our code on the worker thread and freed on the window thread
    // would look like a race (also when the program ends with the call still queued).
    Q_INVOKABLE void Deliver(qulonglong worker, qulonglong serial);
};

}  // namespace worker
