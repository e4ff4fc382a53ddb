/*
 * Hands the work to a background worker and keeps running_ in step with it, whether it completes,
 * fails to start or is stopped. The worker's callback captures this, so the object must not go
 * while one is pending; the destructor calls Stop for that case.
 */
#include "ui/login/SignInTask.h"

#include <exception>
#include <utility>

#include "api/PlenkoAPIUnit.h"
#include "ui/widgets/HandlerGuard.h"

namespace login {

SignInTask::~SignInTask() {
    if (running_) Stop();
}

void SignInTask::Start(worker::TDoWorkEvent work, worker::TRunWorkerCompletedEvent completion) {
    running_ = true;
    plenko::ui::GuardOr(
        [&] {
            // completion is copied, not moved, because the failure handler below still needs it.
            new worker::TBackgroundWorker(
                std::move(work),
                [this, completion](const worker::TRunWorkerCompletedEventArgs& result) {
                    running_ = false;
                    completion(result);
                },
                false);
        },
        [&](const std::exception& error) {
            running_ = false;
            worker::TRunWorkerCompletedEventArgs failed;
            failed.Message = error.what();
            completion(failed);
        });
}

std::optional<std::string> SignInTask::TakeHeldLanguage() {
    return std::exchange(heldLanguage_, std::nullopt);
}

void SignInTask::Stop() {
    // Named so that it lasts until the function ends; an unnamed temporary would be gone before
    // the join.
    plenko::TransferAbortScope abortTransfers;
    worker::TBackgroundWorker::JoinAllAndDropCompletions();
    running_ = false;
}

}  // namespace login
