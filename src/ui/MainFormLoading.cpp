// List loads on the worker, turning results into grid rows, synchronisation, new items and the
// loading bar.
#include <QLabel>
#include <QTableWidget>

#include "Look.h"
#include "Timing.h"
#include "MainFormUnit.h"
#include "NotifyingTimer.h"
#include "PopWindowUnit.h"
#include "api/PlenkoAPIUnit.h"
#include "strings/StringsUnit.h"
#include "platform/Clock.h"
#include "ui_MainFormUnit.h"

using plenko::BrowseType;
using StringsUnit::TextId;

namespace {

// The loading bar's final width in pixels: growth during a load and the run-out after it both work
// towards this value.
constexpr int kBarFullWidth = 350;
// A sync tick reloads a tab only when its list is more than 120 seconds old.
constexpr int64_t kSyncAgeMs = 120 * 1000;
// TryLoadTabData keeps a list up to nine minutes old as it is; a direct LoadTabData call ignores
// age.
constexpr int64_t kTabChangeAgeMs = 540 * 1000;
// A server that keeps dropping the session must not be signed in to on every sync tick.
constexpr int64_t kQuietSignInGapMs = 600 * 1000;

// The item belongs to nobody until setItem hands it to the grid. The tooltip repeats the text so
// that it can be read where the column cuts it short.
QTableWidgetItem* Cell(const std::string& text, const QColor& colour, Qt::Alignment align,
                       bool withHint) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setForeground(colour);
    item->setTextAlignment(align | Qt::AlignVCenter);
    if (withHint) item->setToolTip(item->text());
    return item;
}

// Never-loaded tabs (time 0) count as old.
bool OlderThan(double lastLoad, int64_t ms) {
    // Zero needs its own test because it is a marker, not a time. The comparison is strict: at
    // exactly 120000 ms a list is not yet due for sync.
    return lastLoad == 0 || timing::ElapsedMs(lastLoad, platform::Now()) > ms;
}

}  // namespace

// Runs on the window thread and returns at once; the rows arrive later through
// LoadTabDataCompleted and FinishLoad. A quiet load says nothing when it is refused, but it still
// hides the message on show.
void TMainForm::LoadTabData(BrowseType tab, const std::string& page, bool quiet) {
    HideMessage();
    if (notReady_) {
        if (!quiet) DisplayMessage(StringsUnit::Text(TextId::rsnotreadymessage), "danger");
        return;
    }
    // One load at a time: a request made meanwhile is dropped, not queued. A dropped sync loses
    // nothing, as the tab's load time stays old and a later tick finds it again.
    if (isLoading_) {
        if (!quiet) DisplayMessage(StringsUnit::Text(TextId::rsisbusy), "warning");
        return;
    }
    // Kept in a member, not just passed on, because the second request after a quiet sign-in
    // repeats it. The busy check above keeps it unchanged until the load ends.
    runningLoad_.ListType = tab;
    runningLoad_.SubType = tabSubTypes_[tab];
    runningLoad_.Page = page;
    loadIsRetry_ = false;
    isLoading_ = true;
    if (BarMayAnimate()) {
        timerLoadingAnimate_->SetEnabled(true);
    } else if (!timerLoadingAnimate_->Enabled()) {
        // The bar rests while nobody can see it; the load's duration still feeds the average.
        loadStartTime_ = platform::Now();
        // Tells FinishLoad to feed the average itself, since the timer's stop handler, which
        // otherwise does so, will not run for this load.
        loadWithoutBar_ = true;
    }
    StartLoadWorker();
}

// Shared by the first request and the one after a quiet sign-in; expects runningLoad_ to be filled
// and isLoading_ to be set.
void TMainForm::StartLoadWorker() {
    try {
        // The worker gets its own copy, so it reads no member of the window from its thread.
        auto args = std::make_shared<TLoadDataListArgs>(runningLoad_);
        auto* worker = new worker::TBackgroundWorker(
            &TMainForm::LoadingTabData,
            [this](const worker::TRunWorkerCompletedEventArgs& record) {
                LoadTabDataCompleted(record);
            },
            true);
        worker->RunWorker(std::any(args));
    } catch (const std::exception& error) {
        // No thread: nothing will complete, so the load ends here.
        isLoading_ = false;
        // If the bar's timer is running, its next tick sees the load over and measures the run-out
        // from this time.
        loadEndTime_ = platform::Now();
        DisplayMessage(error.what(), "danger");
    }
}

void TMainForm::TryLoadTabData(BrowseType tab) {
    if (OlderThan(lastLoadTime_[tab], kTabChangeAgeMs)) LoadTabData(tab, "", false);
}

// Runs on the worker thread and reports only through the record. Exceptions become a failed record
// without a result, which FinishLoad shows as a plain message.
void TMainForm::LoadingTabData(std::any& argument, worker::TRunWorkerCompletedEventArgs& record) {
    try {
        auto args = std::any_cast<std::shared_ptr<TLoadDataListArgs>>(argument);
        argument.reset();
        if (!args) return;
        std::shared_ptr<plenko::TDataResult> result =
            plenko::LoadDataList(args->ListType, args->SubType, args->Page);
        record.Tag = static_cast<int32_t>(args->ListType);
        if (!result) return;
        record.Success = result->Success;
        record.Message = result->Message;
        // Moved last, because the success flag and message are read from the result first.
        record.Result = std::move(result);
    } catch (const std::exception& error) {
        record.Success = false;
        record.Message = error.what();
    }
}

void TMainForm::LoadTabDataCompleted(const worker::TRunWorkerCompletedEventArgs& record) {
    try {
        std::shared_ptr<plenko::TDataResult> result;
        // The pointer form gives null instead of throwing when the record holds no result, as
        // after a failure in the work handler.
        if (const auto* held =
                std::any_cast<std::shared_ptr<plenko::TDataResult>>(&record.Result)) {
            result = *held;
        }
        // Tags outside 0 to 3 fall back to the first entry, so a tag of 7 reads index 0 and not
        // past the table.
        const int tag = record.Tag;
        const BrowseType tab =
            plenko::BrowseTypes[static_cast<size_t>(tag < 0 || tag > 3 ? 0 : tag)];
        // A reply that is no JSON at all is, as a rule, the server's sign-in page: it has
        // forgotten the session (a restart, an idle time-out). Sign in again and ask once more.
        if (result && !result->Success && result->ReplyNotJson && !loadIsRetry_ &&
            StartQuietSignIn(result)) {
            // The load is not finished here: isLoading_ stays true until QuietSignInCompleted ends
            // it or the repeated request completes.
            return;
        }
        FinishLoad(result, tab, record.Message);
    } catch (const std::exception& error) {
        // Without this, every later load would be refused as busy.
        isLoading_ = false;
        plenko::Trace("LoadTabDataCompleted", error.what());
    }
}

// Ends the load under way. Without a result the work handler failed before it had one: its
// message (if any) is shown and nothing else changes.
void TMainForm::FinishLoad(const std::shared_ptr<plenko::TDataResult>& result, BrowseType tab,
                           const std::string& failure) {
    isLoading_ = false;
    loadIsRetry_ = false;
    loadEndTime_ = platform::Now();
    // With the timer on, its stop handler updates the average; this condition keeps one load from
    // being counted twice.
    if (loadWithoutBar_ && !timerLoadingAnimate_->Enabled()) {
        averageLoadTime_ = timing::NextAverage(loadEndTime_ - loadStartTime_, averageLoadTime_);
        loadWithoutBar_ = false;
    }
    if (!result) {
        if (!failure.empty()) DisplayMessage(failure, "danger");
        return;
    }
    ShowTabData(result.get(), tab);
}

// The load stays under way (IsLoading) through the sign-in and the second request, so that
// nothing else touches the client's state meanwhile and sign-out or exit stop it as a load.
bool TMainForm::StartQuietSignIn(const std::shared_ptr<plenko::TDataResult>& failed) {
    if (notReady_) return false;
    const double now = platform::Now();
    if (lastQuietSignIn_ != 0) {
        const int64_t since = timing::ElapsedMs(lastQuietSignIn_, now);
        // A second lost session 4 minutes after the last attempt gives 240000 ms, under the gap,
        // so the failed reply is shown instead. A negative value, from a clock set back, does not
        // block the sign-in.
        if (since >= 0 && since < kQuietSignInGapMs) return false;
    }
    try {
        new worker::TBackgroundWorker(
            [](std::any&, worker::TRunWorkerCompletedEventArgs& record) {
                auto config = std::make_shared<plenko::Json>();
                plenko::HandleResult outcome;
                plenko::QuietSignIn(outcome, *config);
                record.Success = outcome.Success;
                record.Message = outcome.Message;
                // Set only on success, so the completion handler finds no configuration after a
                // failure.
                if (outcome.Success) record.Result = std::move(config);
            },
            [this, failed](const worker::TRunWorkerCompletedEventArgs& record) {
                QuietSignInCompleted(record, failed);
            },
            false);
    } catch (const std::exception& error) {
        plenko::Trace("StartQuietSignIn", error.what());
        return false;
    }
    // Counts from the attempt, whether or not the sign-in then succeeds; a worker that could not
    // be created does not use up the gap.
    lastQuietSignIn_ = now;
    return true;
}

void TMainForm::QuietSignInCompleted(const worker::TRunWorkerCompletedEventArgs& record,
                                     const std::shared_ptr<plenko::TDataResult>& failed) {
    try {
        const auto* config = std::any_cast<std::shared_ptr<plenko::Json>>(&record.Result);
        // notReady_ is tested again because it may have changed while the sign-in ran.
        if (record.Success && config && *config && !notReady_) {
            // Here, not on the worker: item links read the session on this thread.
            plenko::ServerConfig = std::move(**config);
            // Set before the second request, so another reply that is not JSON ends the load
            // instead of starting a further sign-in.
            loadIsRetry_ = true;
            StartLoadWorker();
            return;
        }
        plenko::Trace("QuietSignInCompleted", record.Message);
        // The user sees what the list reply itself meant, not the sign-in's failure.
        FinishLoad(failed, runningLoad_.ListType, std::string());
    } catch (const std::exception& error) {
        isLoading_ = false;
        plenko::Trace("QuietSignInCompleted", error.what());
    }
}

// Fills the grid from the result and marks new items inside it, which is why the result is not
// const. The pointer is used only during the call; the caller keeps the result alive.
void TMainForm::ShowTabData(plenko::TDataResult* result, BrowseType tab) {
    if (!result) return;
    if (!result->Success) {
        DisplayMessage(result->Message, "danger");
        return;
    }
    plenko::Json* items = nullptr;
    if (result->Data && result->Data->is_object()) {
        auto found = result->Data->find(plenko::BrowseTypeListNames[tab]);
        if (found != result->Data->end() && found->is_array()) items = &*found;
    }
    // A reply without the list changes nothing, as a failed one would.
    if (!items) return;

    QTableWidget* grid = tabGrids_[tab];
    TKnownIds& known = knownIds_[tab];
    const bool firstPage = result->IsFirstPage;
    if (firstPage) known.BeginFirstPage();

    const bool withHint = tab != plenko::btTodo;
    // Holds back painting until all rows are in, so the half-filled grid is not drawn.
    grid->setUpdatesEnabled(false);
    grid->clearContents();
    grid->setRowCount(0);
    grid->setRowCount(static_cast<int>(items->size()));
    bool somethingNew = false;
    int row = 0;
    for (plenko::Json& item : *items) {
        const std::string id = plenko::ReadString(item, "id", "");
        std::string title = plenko::ReadString(item, "name", "-");
        // An item with only a title "Crash" shows "Crash"; one with neither field shows "-".
        if (title == "-") title = plenko::ReadString(item, "title", "-");
        const std::string status =
            plenko::GetStatusName(tab, plenko::ReadString(item, "status", ""));
        grid->setItem(row, 0, Cell("#" + id, look::kCellGrey, Qt::AlignHCenter, withHint));
        grid->setItem(row, 1, Cell(title, Qt::black, Qt::AlignLeft, withHint));
        grid->setItem(row, 2, Cell(status, look::kCellGrey, Qt::AlignLeft, withHint));
        ++row;
        // The first-page test comes first, so items on later pages are never checked and cannot
        // raise the popup. The mark is a key added to the item, hence the test for an object.
        if (firstPage && known.Check(id) && item.is_object()) {
            item["new"] = true;
            somethingNew = true;
        }
    }
    grid->setUpdatesEnabled(true);

    ShowPager(result->Pager, tab);
    if (somethingNew && IsMinimisedState() && popWindow_) {
        // Lent to the popup only while it is brought up, and cleared below because the result may
        // be freed once the load's completion returns.
        popWindow_->NewItemsResult = result;
        popWindow_->show();
        popWindow_->raise();
        popWindow_->NewItemsResult = nullptr;
        plenko::Trace("PopWindow showed.", "`");
    }
    // Reached only when a list was shown. A failed reply leaves the old time, so the tab stays due
    // for the next sync.
    lastLoadTime_[tab] = platform::Now();
}

void TMainForm::LoadAllTabsData() {
    // Makes every tab count as old. Only the current one loads now; the others follow through sync
    // ticks or when TryLoadTabData is called for them.
    lastLoadTime_.fill(0);
    LoadTabData(currentTab_, "", true);
}

// Starts at most one load per tick, for the first old tab in syncOrder_. If to-do and bug lists
// are both old, the earlier one loads now and the other waits for a later tick.
void TMainForm::TimerAutoSyncTimer() {
    try {
        for (BrowseType tab : syncOrder_) {
            if (OlderThan(lastLoadTime_[tab], kSyncAgeMs)) {
                LoadTabData(tab, "", true);
                return;
            }
        }
    } catch (const std::exception& error) {
        plenko::Trace("TimerAutoSyncTimer", error.what());
    }
}

bool TMainForm::BarMayAnimate() const {
    return isVisible() && !IsMinimisedState();
}

// Start of a bar run. Clearing loadWithoutBar_ leaves the average to the stop handler.
void TMainForm::TimerLoadingAnimateStartTimer() {
    loadStartTime_ = platform::Now();
    loadWithoutBar_ = false;
    barWidth_ = 0;
    ui->LabelLoadingProgressbar->resize(0, ui->LabelLoadingProgressbar->height());
    ui->LabelLoadingProgressbar->show();
}

void TMainForm::TimerLoadingAnimateTimer() {
    try {
        const double now = platform::Now();
        // While loading, the width follows elapsed time against the average load time; afterwards
        // it eases from where it stands towards full.
        if (isLoading_) {
            barWidth_ =
                timing::GrowingBarWidth(now - loadStartTime_, averageLoadTime_, kBarFullWidth);
        } else {
            barWidth_ = timing::EasingBarWidth(barWidth_, kBarFullWidth);
            const int64_t since = timing::ElapsedMs(loadEndTime_, now);
            // Past 420 ms the bar is forced to full width, so it is seen complete before the timer
            // goes off after 500 ms.
            if (since > 420) barWidth_ = kBarFullWidth;
            if (since > 500) timerLoadingAnimate_->SetEnabled(false);
        }
        ui->LabelLoadingProgressbar->resize(barWidth_, ui->LabelLoadingProgressbar->height());
    } catch (const std::exception& error) {
        plenko::Trace("TimerLoadingAnimateTimer", error.what());
    }
}

void TMainForm::TimerLoadingAnimateStopTimer() {
    // Both times belong to the load itself, so the run-out of about half a second does not
    // lengthen the average.
    averageLoadTime_ = timing::NextAverage(loadEndTime_ - loadStartTime_, averageLoadTime_);
    ui->LabelLoadingProgressbar->hide();
}
