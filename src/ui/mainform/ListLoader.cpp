#include "ui/mainform/ListLoader.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "api/PlenkoAPIUnit.h"
#include "platform/Trace.h"
#include "ui/mainform/TabPage.h"
#include "ui/widgets/HandlerGuard.h"

using plenko::ui::GuardOr;

namespace mainform {

namespace {

// A load frees what its connection, TLS session and reply took, and glibc keeps the freed pages
// in its heaps, resident between one sync and the next. Trimming hands them back. It walks
// every heap, so it runs here on the worker, never on the window thread.
void ReleaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
}  // namespace

ListLoader::ListLoader(Hooks hooks) : hooks_(std::move(hooks)) {
    if (!hooks_.work) hooks_.work = &ListLoader::Work;
}

void ListLoader::Start(const TLoadDataListArgs& args) {
    running_ = args;
    isRetry_ = false;
    busy_ = true;
    StartWorker();
}

void ListLoader::StartWorker() {
    GuardOr(
        [this] {
            auto args = std::make_shared<TLoadDataListArgs>(running_);
            auto* worker = new worker::TBackgroundWorker(
                hooks_.work,
                [this](const worker::TRunWorkerCompletedEventArgs& record) { Completed(record); },
                true);
            worker->RunWorker(std::any(args));
        },
        [this](const std::exception& error) {
            // No thread: nothing will complete, so the load ends here.
            busy_ = false;
            hooks_.notStarted(error.what());
        });
}

void ListLoader::Work(std::any& argument, worker::TRunWorkerCompletedEventArgs& record) {
    GuardOr(
        [&] {
            auto args = std::any_cast<std::shared_ptr<TLoadDataListArgs>>(argument);
            argument.reset();
            if (!args) return;
            std::shared_ptr<plenko::TDataResult> result =
                plenko::LoadDataList(args->ListType, args->SubType, args->Page);
            record.Tag = static_cast<int32_t>(args->ListType);
            if (!result) return;
            ReleaseFreedMemory();
            record.Success = result->Success;
            record.Message = result->Message;
            record.Result = std::move(result);
        },
        [&](const std::exception& error) {
            record.Success = false;
            record.Message = error.what();
        });
}

void ListLoader::Completed(const worker::TRunWorkerCompletedEventArgs& record) {
    GuardOr(
        [&] {
            std::shared_ptr<plenko::TDataResult> result;
            if (const auto* held =
                    std::any_cast<std::shared_ptr<plenko::TDataResult>>(&record.Result)) {
                result = *held;
            }
            // A reply that is not the list after the session has worked is, as a rule, the
            // server having forgotten the session (a restart, an idle time-out), whether it
            // sends its sign-in page or a JSON refusal. Sign in again, ask once more.
            if (result && !result->Success && !result->CannotConnect && !isRetry_ &&
                StartQuietSignIn(result)) {
                return;
            }
            Finish(result, TabOfOrdinal(record.Tag), record.Message);
        },
        [this](const std::exception& error) {
            busy_ = false;
            plenko::Trace("LoadTabDataCompleted", error.what());
        });
}

void ListLoader::Finish(const std::shared_ptr<plenko::TDataResult>& result, plenko::BrowseType tab,
                        const std::string& failure) {
    busy_ = false;
    if (result && result->Success) {
        sessionWorked_ = true;
        // A load of the tab that works with the session it had: the tab's next drop may be
        // mended again. The retry after a quiet sign-in does not count, or a server that keeps
        // forgetting sessions would be signed in to on every load.
        if (!isRetry_) quietSignInSpent_[running_.ListType] = false;
    }
    isRetry_ = false;
    hooks_.finished(result, tab, failure);
}

// The load stays under way (Busy) through the sign-in and the second request, so that nothing
// else touches the client's state meanwhile and sign-out or exit stop it as a load.
bool ListLoader::StartQuietSignIn(const std::shared_ptr<plenko::TDataResult>& failed) {
    if (!hooks_.signedIn() || !sessionWorked_ || signInRefused_) return false;
    if (quietSignInSpent_[running_.ListType]) return false;
    bool started = false;
    GuardOr(
        [&] {
            new worker::TBackgroundWorker(
                [](std::any&, worker::TRunWorkerCompletedEventArgs& record) {
                    auto config = std::make_shared<plenko::Json>();
                    plenko::HandleResult outcome;
                    bool refused = false;
                    plenko::QuietSignIn(outcome, *config, refused);
                    record.Success = outcome.Success;
                    record.Message = outcome.Message;
                    record.Tag = refused ? 1 : 0;
                    if (outcome.Success) record.Result = std::move(config);
                },
                [this, failed](const worker::TRunWorkerCompletedEventArgs& record) {
                    QuietSignInCompleted(record, failed);
                },
                false);
            started = true;
        },
        [](const std::exception& error) { plenko::Trace("StartQuietSignIn", error.what()); });
    if (started) quietSignInSpent_[running_.ListType] = true;
    return started;
}

void ListLoader::QuietSignInCompleted(const worker::TRunWorkerCompletedEventArgs& record,
                                      const std::shared_ptr<plenko::TDataResult>& failed) {
    GuardOr(
        [&] {
            const auto* config = std::any_cast<std::shared_ptr<plenko::Json>>(&record.Result);
            if (record.Success && config && *config && hooks_.signedIn()) {
                // Here, not on the worker: item links read the session on this thread.
                plenko::ServerConfig = std::move(**config);
                isRetry_ = true;
                StartWorker();
                return;
            }
            plenko::Trace("QuietSignInCompleted", record.Message);
            if (record.Tag == 1) {
                signInRefused_ = true;
            } else {
                // Not a refusal (the server could not be reached, or its discovery reply was
                // not one): a later failure of the tab may try again.
                quietSignInSpent_[running_.ListType] = false;
            }
            // The user sees what the list reply itself meant, not the sign-in's failure.
            Finish(failed, running_.ListType, std::string());
        },
        [this](const std::exception& error) {
            busy_ = false;
            plenko::Trace("QuietSignInCompleted", error.what());
        });
}

void ListLoader::NewSession() {
    sessionWorked_ = false;
    signInRefused_ = false;
    quietSignInSpent_.fill(false);
}

bool ListLoader::Stop() {
    if (busy_ || worker::TBackgroundWorker::LiveWorkers() > 0) {
        plenko::TransferAbortScope abort;
        worker::TBackgroundWorker::JoinAllAndDropCompletions();
    }
    const bool wasBusy = busy_;
    busy_ = false;
    return wasBusy;
}

}  // namespace mainform
