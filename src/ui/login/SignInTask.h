// The login window's sign-in on a worker thread. One runs at a time, and while it runs the
// window leaves User's texts alone: a language chosen meanwhile is held here until the sign-in
// is over. The settings are saved, and the window goes, only after Stop.
#pragma once

#include <optional>
#include <string>

#include "worker/TBackgroundWorker.h"

namespace login {

class SignInTask {
public:
    SignInTask() = default;
    SignInTask(const SignInTask&) = delete;
    SignInTask& operator=(const SignInTask&) = delete;
    // A sign-in still running would complete into a destroyed window.
    ~SignInTask();

    bool Running() const { return running_; }
    // Runs work on a new worker, then completion on the window thread, never inside this
    // call; the sign-in is over just before completion runs. When no worker can be started,
    // completion runs at once with the reason.
    void Start(worker::TDoWorkEvent work, worker::TRunWorkerCompletedEvent completion);
    // Keeps the language chosen while the sign-in runs.
    void HoldLanguage(const std::string& code) { heldLanguage_ = code; }
    // The language held since the last take, if any.
    std::optional<std::string> TakeHeldLanguage();
    // Aborts the transfers of every worker and waits for them, dropping their completions.
    void Stop();

private:
    bool running_ = false;
    std::optional<std::string> heldLanguage_;
};

}  // namespace login
