// Time to turn a list result into grid rows, for lists of 20 to 20,000 items, with the window
// shown and the grid in view: ShowTabData on a result its caller keeps, and the completion of a
// load, which hands its result over. Each iteration gets a fresh result with the same items, as
// a sync that finds nothing new does: after the first run every item is known. The grid paints
// between iterations, outside the timing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <QTimer>
#include <memory>

#include "api/PlenkoAPIUnit.h"
#include "ui/MainFormUnit.h"

namespace {

plenko::TDataResult MakeTasks(int count) {
    plenko::TDataResult result;
    result.Success = true;
    result.Type = plenko::btTask;
    result.IsFirstPage = true;
    result.Data = std::make_unique<plenko::TListData>();
    result.Data->HasList = true;
    for (int i = 0; i < count; ++i) {
        plenko::TListRow row;
        row.Id = std::to_string(10000 + i);
        row.Title = "任务 " + std::to_string(i) + " 的标题，长一些以便省略";
        row.Status = i % 2 ? "doing" : "wait";
        result.Data->Rows.push_back(row);
    }
    result.Pager.Status = "ok";
    result.Pager.PageID = 1;
    result.Pager.PageTotal = 1;
    result.Pager.RecPerPage = count;
    result.Pager.RecTotal = count;
    return result;
}

std::unique_ptr<plenko::TDataResult> Copy(const plenko::TDataResult& from) {
    auto result = std::make_unique<plenko::TDataResult>();
    result->Success = from.Success;
    result->Type = from.Type;
    result->IsFirstPage = from.IsFirstPage;
    result->Pager = from.Pager;
    result->Data = std::make_unique<plenko::TListData>(*from.Data);
    return result;
}

// The window as a user has it: shown, with the task tab in view, and no loads of its own (it
// has no server to load from).
void ShowWindow(TMainForm& form) {
    form.show();
    QApplication::processEvents();
    form.findChild<QTimer*>("TimerAutoSync")->stop();
    while (form.IsLoading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    form.ChangeTab(plenko::btTask, nullptr);
    form.HideMessage();
    QApplication::processEvents();
}

// The window shown with `count` tasks, every one already known, around `iteration`, which is
// run once an iteration with the window and the tasks; afterwards the grid must hold them all.
template <typename Iteration>
void OnShownTasks(benchmark::State& state, Iteration iteration) {
    const int count = static_cast<int>(state.range(0));
    TMainForm form;
    ShowWindow(form);
    const plenko::TDataResult items = MakeTasks(count);
    form.ShowTabData(Copy(items).get(), plenko::btTask);  // seeds the known ids
    for (auto _ : state) iteration(form, items);
    QApplication::processEvents();
    if (form.Grid(plenko::btTask)->model()->rowCount() != count) {
        state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ShowTabData(benchmark::State& state) {
    OnShownTasks(state, [&state](TMainForm& form, const plenko::TDataResult& items) {
        state.PauseTiming();
        auto result = Copy(items);
        QApplication::processEvents();
        state.ResumeTiming();
        form.ShowTabData(result.get(), plenko::btTask);
        state.PauseTiming();
        result.reset();
        state.ResumeTiming();
    });
}

// What the window thread does when a load's result arrives: the completion shows it (the rows
// move into the grid, as nobody holds the result afterwards) and releases it.
void BM_LoadTabDataCompleted(benchmark::State& state) {
    OnShownTasks(state, [&state](TMainForm& form, const plenko::TDataResult& items) {
        state.PauseTiming();
        auto record = std::make_unique<worker::TRunWorkerCompletedEventArgs>();
        record->Success = true;
        record->Tag = plenko::btTask;
        record->Result = std::shared_ptr<plenko::TDataResult>(Copy(items));
        QApplication::processEvents();
        state.ResumeTiming();
        form.LoadTabDataCompleted(*record);
        record.reset();
    });
}

// A reply whose first item, in view, has a 4 MB id and a 4 MB status among 100 ordinary ones:
// the reading on the worker, then the window showing it and painting the grid, as a user waits.
void BM_ShowHugeIdAndStatus(benchmark::State& state) {
    TMainForm form;
    ShowWindow(form);
    plenko::Json items = plenko::Json::array();
    for (int i = 0; i < 100; ++i)
        items.push_back({{"id", std::to_string(10000 + i)}, {"name", "任务"}, {"status", "wait"}});
    items[0]["id"] = std::string(4u << 20, '7');
    items[0]["status"] = std::string(4u << 20, 's');
    const std::string body =
        plenko::Json{{"tasks", items}, {"pager", {{"recTotal", 100}, {"pageTotal", 1}}}}.dump();
    QTableView* grid = form.Grid(plenko::btTask);
    for (auto _ : state) {
        plenko::TDataResult result;
        result.Type = plenko::btTask;
        result.IsFirstPage = true;
        plenko::ReadListRows(body, result, plenko::PageRecord{});
        form.ShowTabData(&result, plenko::btTask);
        grid->viewport()->repaint();
    }
    if (grid->model()->rowCount() != 100) state.SkipWithError("wrong row count");
}

// The untimed part of an iteration (a fresh result, the grid's painting) takes milliseconds,
// far more than the timed part of a short list: a fixed count keeps a run short.
void ItemCounts(benchmark::internal::Benchmark* benchmark) {
    for (const int n : {20, 200, 2000, 20000}) benchmark->Arg(n);
    benchmark->Unit(benchmark::kMicrosecond)->Iterations(100);
}

BENCHMARK(BM_ShowTabData)->Apply(ItemCounts);
BENCHMARK(BM_LoadTabDataCompleted)->Apply(ItemCounts);
BENCHMARK(BM_ShowHugeIdAndStatus)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless the caller names a platform (xcb under Xvfb, say).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    plenko::InitPlenkoAPI();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plenko::DestroyPlenkoAPI();
    return 0;
}
