// Time to turn a list result into grid rows, for lists of 20, 200 and 2,000 items. The result
// is reused, so after the first run every item is known: the steady state of a sync.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>
#include <memory>

#include "MainFormUnit.h"
#include "api/PlenkoAPIUnit.h"

namespace {

std::unique_ptr<plenko::TDataResult> MakeTasks(int count) {
    auto result = std::make_unique<plenko::TDataResult>();
    result->Success = true;
    result->Type = plenko::btTask;
    result->IsFirstPage = true;
    result->Data = std::make_unique<plenko::TListData>();
    result->Data->HasList = true;
    for (int i = 0; i < count; ++i) {
        plenko::TListRow row;
        row.Id = std::to_string(10000 + i);
        row.Title = "任务 " + std::to_string(i) + " 的标题，长一些以便省略";
        row.Status = i % 2 ? "doing" : "wait";
        result->Data->Rows.push_back(row);
    }
    result->Pager.Status = "ok";
    result->Pager.PageID = 1;
    result->Pager.PageTotal = 1;
    result->Pager.RecPerPage = count;
    result->Pager.RecTotal = count;
    return result;
}

void BM_ShowTabData(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    TMainForm form;
    auto result = MakeTasks(count);
    form.ShowTabData(result.get(), plenko::btTask);  // seeds the known ids
    for (auto _ : state) {
        form.ShowTabData(result.get(), plenko::btTask);
        benchmark::DoNotOptimize(form.Grid(plenko::btTask)->rowCount());
    }
    if (form.Grid(plenko::btTask)->rowCount() != count) state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_ShowTabData)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    plenko::InitPlenkoAPI();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plenko::DestroyPlenkoAPI();
    return 0;
}
