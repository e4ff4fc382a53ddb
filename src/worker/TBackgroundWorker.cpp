#include "worker/TBackgroundWorker.h"

#include "worker/WorkerRelay.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <map>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace worker {
namespace {

// Written once at start, read by every worker after.
TBackgroundWorker::ErrorReporter errorReporter;

void ReportError(const char* where, const char* what) {
    if (!errorReporter) return;
    try {
        errorReporter(where, what);
    } catch (...) {
        // A failing report must not undo the catch it reports from.
    }
}

// The program's rule for a failed allocation, when it has one (the handler of operator new),
// holds for one caught here too: it ends the program rather than running on.
void EndOnFailedAllocation() {
    if (const std::new_handler handler = std::get_new_handler()) handler();
    ReportError("worker", "out of memory");
}

// Runs `body`; nothing it throws goes further, and what it threw is reported under `where`.
template <typename Body>
void RunGuarded(const char* where, Body&& body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        EndOnFailedAllocation();
    } catch (const std::exception& error) {
        ReportError(where, error.what());
    } catch (...) {
        ReportError(where, "unknown exception");
    }
}

}  // namespace

// The operating-system thread of one worker. Besides running the body it carries two
// hand-over flags: Qt's own thread start/finish and event queue synchronise through futexes
// that ThreadSanitizer cannot see (Debian's Qt is not instrumented), so the hand-over of the
// worker's fields is made explicit with acquire/release atomics that it does see.
class WorkerThread : public QThread {
public:
    WorkerThread(TBackgroundWorker* owner, uint64_t serial) : owner_(owner), serial_(serial) {
        setStackSize(kStackSize);
    }

    uint64_t Serial() const { return serial_; }

    // Window thread, from the event loop: the relay posted by the body.
    static void Deliver(TBackgroundWorker* worker, uint64_t serial);

    // Window thread: publish the fields written so far, then start the body.
    void Launch() {
        launched_.store(true, std::memory_order_release);
        start();
    }

    // Window thread, after the body has posted its relay or after wait(): makes the body's
    // writes (CompletedArgs, the argument it may have released) visible here.
    void AcquireBody() const { (void)bodyDone_.load(std::memory_order_acquire); }

    bool Launched() const { return launched_.load(std::memory_order_relaxed); }

    // Worker thread: the last touch of the worker's fields before the relay is posted.
    void ReleaseBody() { bodyDone_.store(true, std::memory_order_release); }

protected:
    void run() override {
        (void)launched_.load(std::memory_order_acquire);
        owner_->Execute();
    }

private:
    static constexpr uint kStackSize = 4194304;  // 4 MiB, the usual default elsewhere
    TBackgroundWorker* owner_;
    const uint64_t serial_;
    std::atomic<bool> launched_{false};
    std::atomic<bool> bodyDone_{false};
};

namespace {

// Workers whose completion is still to be delivered, by address, with a serial number so that
// a relay posted for a dropped worker never matches a later worker at the same address.
// Window thread only.
std::map<TBackgroundWorker*, uint64_t>& Pending() {
    static std::map<TBackgroundWorker*, uint64_t> pending;
    return pending;
}

uint64_t NextSerial() {
    static uint64_t serial = 0;
    return ++serial;
}

// Workers constructed and not yet destroyed.
std::atomic<int> liveCount{0};

}  // namespace

TBackgroundWorker::TBackgroundWorker(TDoWorkEvent doWork,
                                     TRunWorkerCompletedEvent runWorkerCompleted,
                                     bool createSuspended)
    : DoWork(std::move(doWork)), RunWorkerCompleted(std::move(runWorkerCompleted)) {
    WorkerRelay::Instance();  // made here, so that it lives on the window thread
    const uint64_t serial = NextSerial();
    thread_ = new WorkerThread(this, serial);
    Pending()[this] = serial;
    liveCount.fetch_add(1, std::memory_order_relaxed);
    if (createSuspended) return;

    // Started last, so both handlers are in place before the body runs.
    thread_->Launch();
    if (!thread_->isRunning() && !thread_->isFinished()) {
        // The thread could not be created: no handler will ever run.
        Pending().erase(this);
        liveCount.fetch_sub(1, std::memory_order_relaxed);
        delete thread_;
        throw std::runtime_error("Failed to create a worker thread");
    }
}

TBackgroundWorker::~TBackgroundWorker() {
    if (thread_ != nullptr) {
        thread_->wait();
        thread_->AcquireBody();
        delete thread_;
    }
    liveCount.fetch_sub(1, std::memory_order_relaxed);
}

void TBackgroundWorker::RunWorker(std::any argument) {
    if (thread_ == nullptr || thread_->Launched()) return;
    Argument = std::move(argument);
    thread_->Launch();
}

void TBackgroundWorker::Execute() {
    TRunWorkerCompletedEventArgs local;
    if (DoWork) {
        // The work ended by an exception: the completion gets the empty record.
        RunGuarded("worker", [&] {
            DoWork(Argument, local);
            CompletedArgs = std::move(local);
        });
    }

    // Read before the hand-over: after it, the window thread may delete this worker at any
    // moment (JoinAllAndDropCompletions), so the body touches none of its fields any more.
    TBackgroundWorker* const self = this;
    WorkerThread* const thread = thread_;
    const uint64_t serial = thread->Serial();
    QCoreApplication* const app = QCoreApplication::instance();
    if (app == nullptr) {
        // Nobody can deliver the completion: free what the record owns now; the worker itself
        // goes with JoinAllAndDropCompletions.
        CompletedArgs = TRunWorkerCompletedEventArgs();
    }
    thread->ReleaseBody();
    if (app == nullptr) return;

    // Queued, never blocking: a blocking hand-over would deadlock against a join.
    QMetaObject::invokeMethod(WorkerRelay::Instance(), "Deliver", Qt::QueuedConnection,
                              Q_ARG(qulonglong, reinterpret_cast<qulonglong>(self)),
                              Q_ARG(qulonglong, serial));
}

WorkerRelay* WorkerRelay::Instance() {
    static WorkerRelay* const relay = new WorkerRelay();
    return relay;
}

void WorkerRelay::Deliver(qulonglong worker, qulonglong serial) {
    WorkerThread::Deliver(reinterpret_cast<TBackgroundWorker*>(worker), serial);
}

void WorkerThread::Deliver(TBackgroundWorker* worker, uint64_t serial) {
    const auto& pending = Pending();
    const auto found = pending.find(worker);
    if (found == pending.end() || found->second != serial) return;  // dropped meanwhile
    worker->Relay();
}

void TBackgroundWorker::Relay() {
    // Leaves the registry before the handler runs, so that a handler that signs out (and
    // joins all workers) never deletes the worker whose relay is under way.
    Pending().erase(this);
    thread_->AcquireBody();
    if (RunWorkerCompleted) {
        // Nothing may escape into the event loop.
        RunGuarded("worker completion", [this] { RunWorkerCompleted(CompletedArgs); });
    }
    delete this;  // joins the thread
}

void TBackgroundWorker::JoinAllAndDropCompletions() {
    std::vector<TBackgroundWorker*> workers;
    for (const auto& entry : Pending()) workers.push_back(entry.first);
    Pending().clear();
    // Relays already posted for these find nothing and do nothing.
    for (TBackgroundWorker* worker : workers) delete worker;
}

int TBackgroundWorker::LiveWorkers() {
    return liveCount.load(std::memory_order_relaxed);
}

void TBackgroundWorker::SetErrorReporter(ErrorReporter reporter) {
    errorReporter = std::move(reporter);
}

}  // namespace worker
