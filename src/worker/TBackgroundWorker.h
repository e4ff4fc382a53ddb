// Runs one piece of work on a thread of its own and hands its outcome back to the window thread.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <string>

namespace worker {

struct TRunWorkerCompletedEventArgs {
    bool Success = false;
    std::string Message;
    std::any Result;  // owned by the completion handler; freed with the record if undelivered
    int32_t Tag = 0;
};

// The work handler: runs on the worker thread, takes the argument (which it may release) and
// fills the record.
using TDoWorkEvent = std::function<void(std::any& argument, TRunWorkerCompletedEventArgs& result)>;
// The completion handler: runs on the window thread, from the event loop, exactly once.
using TRunWorkerCompletedEvent = std::function<void(const TRunWorkerCompletedEventArgs& result)>;

class WorkerThread;

// Create with `new`; the worker deletes itself after its completion handler has returned (or
// when its completion is dropped). The creator must not use the pointer after that.
class TBackgroundWorker {
public:
    TBackgroundWorker(TDoWorkEvent doWork, TRunWorkerCompletedEvent runWorkerCompleted,
                      bool createSuspended);
    TBackgroundWorker(const TBackgroundWorker&) = delete;
    TBackgroundWorker& operator=(const TBackgroundWorker&) = delete;

    // Stores the argument and starts a worker created suspended. Once, on the window thread.
    void RunWorker(std::any argument);

    // Joins every live worker and drops the completions not yet delivered (their records are
    // freed). For sign-out and exit; hold a plenko::TransferAbortScope meanwhile so that
    // transfers end at once. Window thread only.
    static void JoinAllAndDropCompletions();
    // Number of workers not yet destroyed (tests).
    static int LiveWorkers();

    // Where an exception that a work or completion handler let escape is reported before the
    // worker swallows it (the program installs its trace). Set once at start, before any
    // worker runs; nothing is reported without one.
    using ErrorReporter = std::function<void(const std::string& where, const std::string& what)>;
    static void SetErrorReporter(ErrorReporter reporter);

private:
    ~TBackgroundWorker();
    void Execute();
    void Relay();

    TDoWorkEvent DoWork;
    TRunWorkerCompletedEvent RunWorkerCompleted;
    std::any Argument;
    TRunWorkerCompletedEventArgs CompletedArgs;
    WorkerThread* thread_ = nullptr;

    friend class WorkerThread;
};

}  // namespace worker
