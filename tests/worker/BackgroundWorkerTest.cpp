/*
 * Pins down the life of a background worker: work runs on a thread of its own, then its result
 * record is relayed through the event loop to a completion handler on the window thread, after
 * which the worker removes itself. The tests create workers with a bare new and follow them
 * through the static LiveWorkers count, running the loop until it falls to 0. Handlers capture
 * locals of the test by reference, so a test must see its workers gone, or their completions
 * delivered or dropped, before those locals end. Values shared with worker threads are atomics or
 * sit behind a mutex.
 */
#include "worker/TBackgroundWorker.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using worker::TBackgroundWorker;
using worker::TRunWorkerCompletedEventArgs;

namespace {

// What the completion handler saw; read on the window thread only.
struct Completion {
    // Counted rather than flagged, so that a completion delivered twice shows up as 2.
    int calls = 0;
    bool onWindowThread = false;
    bool success = false;
    std::string message;
    bool hasResult = false;
    int32_t tag = 0;
};

// The handler holds a reference, so the Completion must outlive the delivery. It notes only
// whether a result was present and keeps no copy, so that it does not prolong the life of the
// result object.
worker::TRunWorkerCompletedEvent Recorder(Completion& seen) {
    return [&seen](const TRunWorkerCompletedEventArgs& args) {
        ++seen.calls;
        seen.onWindowThread = QThread::currentThread() == qApp->thread();
        seen.success = args.Success;
        seen.message = args.Message;
        seen.hasResult = args.Result.has_value();
        seen.tag = args.Tag;
    };
}

// Running the loop is what lets completions arrive, so a plain sleep would not do here. Returns
// false when the condition still fails after 5 seconds.
bool RunLoopUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 5000);
}

// Lets the queue run a while, for checks that something does NOT happen.
void RunLoopFor(int ms) {
    QTest::qWait(ms);
}

// Sets a flag when destroyed: stands for an object the record owns.
struct Owned {
    // The flag is atomic because the last reference may be dropped on a worker thread while the
    // test reads it from the window thread.
    explicit Owned(std::atomic<bool>& destroyed) : destroyed_(destroyed) {}
    ~Owned() { destroyed_ = true; }
    std::atomic<bool>& destroyed_;
};

// What the error reporter was told, from whichever thread told it.
struct Reports {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> seen;

    // The reporter is static to the class and captures this object, which must therefore outlive
    // every report; the tests wait for the last worker to go before they return.
    void Install() {
        TBackgroundWorker::SetErrorReporter(
            [this](const std::string& where, const std::string& what) {
                std::lock_guard<std::mutex> lock(mutex);
                seen.emplace_back(where, what);
            });
    }
    // Returns a copy made under the lock, so the caller can compare it while a worker thread may
    // still add to the list.
    std::vector<std::pair<std::string, std::string>> Seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
};

// The worker count and the error reporter are shared by the whole process, so each test must start
// with no workers and leave none behind. TearDown joins before it clears the reporter, so that a
// worker still finishing does not find it gone.
class BackgroundWorkerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TBackgroundWorker::LiveWorkers(), 0); }
    void TearDown() override {
        TBackgroundWorker::JoinAllAndDropCompletions();
        EXPECT_EQ(TBackgroundWorker::LiveWorkers(), 0);
        TBackgroundWorker::SetErrorReporter(nullptr);
    }
};

TEST_F(BackgroundWorkerTest, CompletionComesLaterFromTheLoopOnTheWindowThreadOnce) {
    struct Case {
        const char* name;
        bool withWork;
    };
    // Without a work handler the completion must still come, once, with a record left at its
    // defaults: no success, empty message, no result, tag 0.
    for (const Case& c : {Case{"instant work", true}, Case{"no work handler", false}}) {
        SCOPED_TRACE(c.name);
        Completion seen;
        std::atomic<bool> workOnWorkerThread{false};
        worker::TDoWorkEvent work;
        if (c.withWork) {
            work = [&](std::any& argument, TRunWorkerCompletedEventArgs& result) {
                workOnWorkerThread = QThread::currentThread() != qApp->thread();
                EXPECT_FALSE(argument.has_value());
                result.Success = true;
                result.Message = "done";
                result.Tag = 2;
                result.Result = std::make_shared<int>(7);
            };
        }
        // The last argument is false, so the worker starts at once. Nobody deletes it here: it
        // goes by itself after its completion.
        new TBackgroundWorker(work, Recorder(seen), false);
        // Give instant work every chance to finish before the creating code goes on.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Even with the work long finished, nothing may be reported yet, since the loop has not
        // run since the worker was created.
        EXPECT_EQ(seen.calls, 0);

        ASSERT_TRUE(RunLoopUntil([&] { return TBackgroundWorker::LiveWorkers() == 0; }));
        // Another 20 ms of the loop, so that a second, wrong completion would have time to show in
        // the count.
        RunLoopFor(20);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_TRUE(seen.onWindowThread);
        EXPECT_EQ(seen.success, c.withWork);
        EXPECT_EQ(seen.message, c.withWork ? "done" : "");
        EXPECT_EQ(seen.hasResult, c.withWork);
        EXPECT_EQ(seen.tag, c.withWork ? 2 : 0);
        if (c.withWork) {
            EXPECT_TRUE(workOnWorkerThread);
        }
    }
}

// A throw in the work handler must reach the error reporter and still give one completion, but
// with a fresh record in place of the half-filled one.
TEST_F(BackgroundWorkerTest, RaisingWorkYieldsOneCompletionWithTheEmptyRecord) {
    Reports reports;
    reports.Install();
    Completion seen;
    std::atomic<bool> resultFreed{false};
    new TBackgroundWorker(
        [&](std::any&, TRunWorkerCompletedEventArgs& result) {
            // Filled before the failure: none of it may reach the completion.
            result.Success = true;
            result.Message = "half way";
            result.Tag = 3;
            result.Result = std::make_shared<Owned>(resultFreed);
            throw std::runtime_error("work failed");
        },
        Recorder(seen), false);
    ASSERT_TRUE(RunLoopUntil([&] { return TBackgroundWorker::LiveWorkers() == 0; }));
    RunLoopFor(20);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_FALSE(seen.success);
    EXPECT_EQ(seen.message, "");
    EXPECT_FALSE(seen.hasResult);
    EXPECT_EQ(seen.tag, 0);
    // The result object set before the throw must be destroyed along with the discarded record,
    // not leaked.
    EXPECT_TRUE(resultFreed);
    using Report = std::pair<std::string, std::string>;
    EXPECT_EQ(reports.Seen(), std::vector<Report>{Report("worker", "work failed")});
}

TEST_F(BackgroundWorkerTest, WorkWithoutCompletionHandlerRunsAndTheWorkerGoes) {
    std::atomic<bool> ran{false};
    new TBackgroundWorker([&](std::any&, TRunWorkerCompletedEventArgs&) { ran = true; }, nullptr,
                          false);
    // The count must be 1 even if the work has already ended, because the worker leaves only once
    // the loop runs.
    EXPECT_EQ(TBackgroundWorker::LiveWorkers(), 1);
    ASSERT_TRUE(RunLoopUntil([&] { return TBackgroundWorker::LiveWorkers() == 0; }));
    EXPECT_TRUE(ran);
}

// The exception must not escape into the event loop, and the worker must still be removed. The
// report is filed under "worker completion", which tells it from a failure of the work itself.
TEST_F(BackgroundWorkerTest, ThrowingCompletionHandlerStaysInsideTheRelay) {
    Reports reports;
    reports.Install();
    new TBackgroundWorker(
        nullptr,
        [](const TRunWorkerCompletedEventArgs&) { throw std::runtime_error("completion failed"); },
        false);
    ASSERT_TRUE(RunLoopUntil([&] { return TBackgroundWorker::LiveWorkers() == 0; }));
    using Report = std::pair<std::string, std::string>;
    EXPECT_EQ(reports.Seen(),
              std::vector<Report>{Report("worker completion", "completion failed")});
}

TEST_F(BackgroundWorkerTest, SuspendedWorkerGetsItsArgumentAndMayReleaseIt) {
    auto argument = std::make_shared<int>(41);
    // Watches the argument without owning it, so that the test can tell when the last reference
    // has gone.
    std::weak_ptr<int> watch = argument;
    std::atomic<int> seenValue{0};
    Completion seen;
    std::atomic<bool> started{false};

    auto* w = new TBackgroundWorker(
        [&](std::any& arg, TRunWorkerCompletedEventArgs& result) {
            started = true;
            auto value = std::any_cast<std::shared_ptr<int>>(arg);
            seenValue = *value;
            arg.reset();  // the work handler releases its argument
            result.Tag = *value + 1;
        },
        Recorder(seen), true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(started) << "a suspended worker waits for RunWorker";

    // Moving gives up the test's own reference. Once the handler resets its argument and its local
    // copy ends, no owner is left and the weak pointer expires.
    w->RunWorker(std::move(argument));
    // If this start took effect, the handler would see 99 and the count would reach 2; instead the
    // value stays 41 and the tag is 41 + 1 = 42.
    w->RunWorker(std::make_shared<int>(99));  // a second start does nothing
    ASSERT_TRUE(RunLoopUntil([&] { return seen.calls > 0; }));
    RunLoopFor(20);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seenValue, 41);
    EXPECT_EQ(seen.tag, 42);
    EXPECT_TRUE(watch.expired());
}

TEST_F(BackgroundWorkerTest, RunWorkerOnARunningWorkerIsIgnored) {
    Completion seen;
    // Starts as true, so the false expected at the end can only have been written by the handler.
    std::atomic<bool> sawArgument{true};
    std::atomic<bool> release{false};
    // The work spins until released, which guarantees that RunWorker below is called before the
    // work can finish.
    auto* w = new TBackgroundWorker(
        [&](std::any& arg, TRunWorkerCompletedEventArgs&) {
            while (!release) std::this_thread::yield();
            sawArgument = arg.has_value();
        },
        Recorder(seen), false);
    w->RunWorker(std::make_shared<int>(1));
    release = true;
    ASSERT_TRUE(RunLoopUntil([&] { return seen.calls > 0; }));
    EXPECT_FALSE(sawArgument);
}

// If the second worker had to wait for the first, neither would finish and the wait for zero
// workers would time out.
TEST_F(BackgroundWorkerTest, TwoWorkersAreIndependent) {
    // The first worker's work cannot finish before the second one has been reported.
    std::atomic<bool> secondReported{false};
    Completion first, second;
    new TBackgroundWorker(
        [&](std::any&, TRunWorkerCompletedEventArgs& result) {
            while (!secondReported) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            result.Tag = 1;
        },
        Recorder(first), false);
    auto recordSecond = Recorder(second);
    new TBackgroundWorker([](std::any&, TRunWorkerCompletedEventArgs& result) { result.Tag = 2; },
                          [&](const TRunWorkerCompletedEventArgs& args) {
                              // Recorded before the flag is set, since the flag lets the first
                              // worker finish.
                              recordSecond(args);
                              secondReported = true;
                          },
                          false);
    ASSERT_TRUE(RunLoopUntil([&] { return TBackgroundWorker::LiveWorkers() == 0; }));
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.tag, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.tag, 2);
}

// Joins at three stages of a worker's life: while it works, after its work has ended but before
// the loop has run, and before it was ever started. In all three no completion may arrive later.
TEST_F(BackgroundWorkerTest, JoinAllDropsCompletionsAndFreesTheirResults) {
    enum class When { WorkStillRunning, RelayAlreadyPosted, NeverStarted };
    struct Case {
        const char* name;
        When when;
    };
    for (const Case& c : {Case{"work still running", When::WorkStillRunning},
                          Case{"relay already posted", When::RelayAlreadyPosted},
                          Case{"suspended, never started", When::NeverStarted}}) {
        SCOPED_TRACE(c.name);
        Completion seen;
        std::atomic<bool> resultFreed{false};
        std::atomic<bool> workDone{false};
        const bool suspended = c.when == When::NeverStarted;
        new TBackgroundWorker(
            [&](std::any&, TRunWorkerCompletedEventArgs& result) {
                if (c.when == When::WorkStillRunning) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                result.Result = std::make_shared<Owned>(resultFreed);
                workDone = true;
            },
            Recorder(seen), suspended);
        if (c.when == When::RelayAlreadyPosted) {
            while (!workDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The flag is set inside the handler, before the worker has posted its relay; the
            // extra 10 ms give it time to do so. The loop is not run here, so the relay stays in
            // the queue.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }

        TBackgroundWorker::JoinAllAndDropCompletions();
        EXPECT_EQ(TBackgroundWorker::LiveWorkers(), 0);
        // A worker that never started made no result, so its flag must stay false; the other two
        // must have freed theirs by now.
        EXPECT_EQ(resultFreed.load(), c.when != When::NeverStarted);
        // Runs the loop after the join, so that a relay left in the queue would be delivered and
        // counted.
        RunLoopFor(50);
        EXPECT_EQ(seen.calls, 0);
    }
}

TEST_F(BackgroundWorkerTest, JoinAllInsideACompletionSparesTheWorkerBeingReported) {
    // A completion that signs out joins every worker, its own included; its own relay must
    // still finish with a valid worker.
    Completion other;
    std::atomic<bool> otherFreed{false};
    std::atomic<bool> release{false};
    int calls = 0;
    new TBackgroundWorker(
        [&](std::any&, TRunWorkerCompletedEventArgs& result) {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            result.Result = std::make_shared<Owned>(otherFreed);
        },
        Recorder(other), false);
    new TBackgroundWorker(
        nullptr,
        [&](const TRunWorkerCompletedEventArgs&) {
            ++calls;
            // Must come before the join: the other worker's work waits for this flag, and joining
            // it first would block forever.
            release = true;
            TBackgroundWorker::JoinAllAndDropCompletions();
        },
        false);
    ASSERT_TRUE(RunLoopUntil([&] { return TBackgroundWorker::LiveWorkers() == 0; }));
    RunLoopFor(50);
    EXPECT_EQ(calls, 1);
    // The other worker finished its work during the join, so its completion is dropped and its
    // result freed.
    EXPECT_EQ(other.calls, 0);
    EXPECT_TRUE(otherFreed);
}

}  // namespace
