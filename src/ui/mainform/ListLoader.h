// List loads of the main window on the background worker, one at a time. When a list reply is
// not the list (the server has forgotten the session: its sign-in page, or a JSON refusal)
// after the session has worked, the loader signs in again quietly and asks once more.
#pragma once

#include <any>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "api/ApiState.h"
#include "worker/TBackgroundWorker.h"

// The argument of one list load, carried to the worker thread.
struct TLoadDataListArgs {
    plenko::BrowseType ListType = plenko::btTodo;
    plenko::BrowseSubType SubType = plenko::today;
    std::string Page;  // "" for the first page, else first/prev/next/last
};

namespace mainform {

class ListLoader {
public:
    // Null result: the work failed before it had one; failure then says why (or is empty).
    using Finished = std::function<void(const std::shared_ptr<plenko::TDataResult>& result,
                                        plenko::BrowseType tab, const std::string& failure)>;
    struct Hooks {
        // The work handler each load runs on the worker thread (Work, or one that calls it).
        worker::TDoWorkEvent work;
        std::function<bool()> signedIn;
        Finished finished;
        // No worker could be started; the load is over.
        std::function<void(const std::string& reason)> notStarted;
    };

    explicit ListLoader(Hooks hooks);

    bool Busy() const { return busy_; }
    // Starts args on the worker; the caller has checked that nothing else runs.
    void Start(const TLoadDataListArgs& args);
    // The work on the worker thread: the request, with its outcome in record.
    static void Work(std::any& argument, worker::TRunWorkerCompletedEventArgs& record);
    // The outcome back on the window thread.
    void Completed(const worker::TRunWorkerCompletedEventArgs& record);
    // Ends a running load at once, joining its worker; true when one was running.
    bool Stop();

    // A sign-in by hand: the quiet sign-in's limits start afresh.
    void NewSession();
    // The server refused a quiet sign-in: none is tried again until the user signs in.
    bool QuietSignInRefused() const { return signInRefused_; }

private:
    void StartWorker();
    void Finish(const std::shared_ptr<plenko::TDataResult>& result, plenko::BrowseType tab,
                const std::string& failure);
    bool StartQuietSignIn(const std::shared_ptr<plenko::TDataResult>& failed);
    void QuietSignInCompleted(const worker::TRunWorkerCompletedEventArgs& record,
                              const std::shared_ptr<plenko::TDataResult>& failed);

    Hooks hooks_;
    bool busy_ = false;
    // The load under way, kept so that it can be asked again after a quiet sign-in.
    TLoadDataListArgs running_;
    bool isRetry_ = false;
    // A load has worked since the sign-in: a reply that is not the list means a lost session
    // only then.
    bool sessionWorked_ = false;
    bool signInRefused_ = false;
    // Per tab: its failure led to a quiet sign-in, and no load of the tab has worked since with
    // the session it had. A list the user may not read refuses every time; it must not cause a
    // sign-in every time, whatever the other tabs do.
    std::array<bool, plenko::kBrowseTypeCount> quietSignInSpent_{};
};

}  // namespace mainform
