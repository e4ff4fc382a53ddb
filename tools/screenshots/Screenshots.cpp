// Renders the README's pictures: the main window on each tab with sample items, the message
// panel with an error, and the new-items popup. Argument: the output folder.
#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "api/PlenkoAPIUnit.h"
#include "screenshots/Shots.h"
#include "ui/MainFormUnit.h"
#include "ui/PopWindowUnit.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/ScreenInfo.h"

namespace {

struct Sample {
    const char* title;
    const char* status;
};

// Builds a first page as a sync would deliver it. Ids count down from firstId, so three samples
// from 1321 get 1321, 1320 and 1319. The total is given apart from the rows and may be larger than
// their number.
std::unique_ptr<plenko::TDataResult> MakeList(plenko::BrowseType tab,
                                              const std::vector<Sample>& samples, int firstId,
                                              int total) {
    auto result = std::make_unique<plenko::TDataResult>();
    result->Type = tab;
    result->IsFirstPage = true;
    result->Data = std::make_unique<plenko::TListData>();
    result->Data->HasList = true;
    int id = firstId;
    for (const Sample& sample : samples) {
        plenko::TListRow row;
        row.Id = std::to_string(id--);
        row.Title = sample.title;
        row.Status = sample.status;
        result->Data->Rows.push_back(row);
    }
    result->Pager.PageID = 1;
    result->Pager.RecPerPage = 20;
    result->Pager.RecTotal = total;
    // Rounds up to whole pages of 20: a total of 26 gives 45 / 20 = 2 pages, and 20 gives 39 / 20
    // = 1.
    result->Pager.PageTotal = (total + 19) / 20;
    return result;
}

bool Draw(const QString& out) {
    // Keeps Qt from ending the application when a window closes while pictures are still to be
    // drawn.
    QApplication::setQuitOnLastWindowClosed(false);
    plenko::InitPlenkoAPI();

    TMainForm mainForm;
    TPopWindow pop;
    mainForm.SetPopWindow(&pop);
    mainForm.move(100, 40);

    // Indexed by BrowseType, as are the totals, tab labels and file names below; the four tables
    // must keep the same order and have an entry for every type.
    const std::vector<std::vector<Sample>> lists = {
        {{"准备周会材料", "wait"},
         {"回复客户邮件", "doing"},
         {"更新部署文档", "done"},
         {"预订下周出差的车票", "wait"}},
        {{"登录页面支持记住密码", "doing"},
         {"优化列表加载速度", "wait"},
         {"导出报表增加筛选条件", "pause"},
         {"接口文档补充示例", "done"},
         {"移动端适配首页布局", "wait"},
         {"清理过期的测试数据", "closed"}},
        {{"保存设置时偶尔崩溃", "active"},
         {"翻页后选中行丢失", "active"},
         {"英文界面按钮文字被截断", "resolved"},
         {"托盘图标在高分屏上模糊", "active"},
         {"断网后同步不再恢复", "closed"}},
        {{"作为用户，我希望收到新任务提醒", "active"},
         {"支持繁体中文界面", "changed"},
         {"按项目筛选待办", "draft"},
         {"在弹窗中直接打开条目", "active"}},
    };
    const int totals[] = {4, 26, 5, 4};
    const char* tabs[] = {"LabelTab1", "LabelTab2", "LabelTab3", "LabelTab4"};
    const char* names[] = {"main-todos.png", "main-tasks.png", "main-bugs.png", "main-stories.png"};

    // Owns the lists until the end of the function, since the window is handed only raw pointers
    // to them.
    std::vector<std::unique_ptr<plenko::TDataResult>> results;
    for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
        const auto tab = static_cast<plenko::BrowseType>(t);
        results.push_back(MakeList(tab, lists[t], 1200 + 40 * t, totals[t]));
        mainForm.ShowTabData(results.back().get(), tab);
    }
    mainForm.show();  // its first show asks for loads; with no server they fail quietly
    shots::Settle(1500);
    // Clears any message the failed loads have put up, so that it does not show in the pictures;
    // the loop does the same after each change of tab.
    mainForm.HideMessage();
    bool ok = true;
    for (int t = 0; t < plenko::kBrowseTypeCount; ++t) {
        auto* label = mainForm.findChild<ClickableLabel*>(tabs[t]);
        mainForm.ChangeTab(static_cast<plenko::BrowseType>(t), label);
        shots::Settle(200);
        mainForm.HideMessage();
        // With &= a failed save does not stop the run: the remaining pictures are still drawn, and
        // the failure is kept for the return value.
        ok &= shots::Save(&mainForm, out + "/" + names[t]);
    }

    mainForm.ChangeTab(plenko::btBug, mainForm.findChild<ClickableLabel*>("LabelTab3"));
    mainForm.DisplayMessage(
        "无法连接到 Plenko 服务器，请检查网络和服务器地址。\r\nRequest get: "
        "https://plenko.example.com/index.php?m=bug&f=browse&sid=***",
        "danger");
    shots::Settle(200);
    ok &= shots::Save(&mainForm, out + "/main-error.png");

    // The popup with two new bugs, as a sync would announce them.
    auto fresh = MakeList(plenko::btBug,
                          {{"导入文件名含空格时失败", ""},
                           {"夜间同步后未读数不更新", ""},
                           {"保存设置时偶尔崩溃", ""}},
                          1321, 3);
    fresh->Data->Rows[0].New = fresh->Data->Rows[1].New = true;
    // The third row repeats the first bug of the main window's list, so it takes the same id, 1200
    // + 40 * 2 = 1280, and is not marked new.
    fresh->Data->Rows[2].Id = "1280";
    // The popup only borrows the list, which is needed while it is being shown; the pointer is
    // cleared afterwards because the list is destroyed before the popup.
    pop.NewItemsResult = fresh.get();
    pop.show();
    pop.NewItemsResult = nullptr;
    shots::Settle(1500);  // let it slide in
    ok &= shots::Save(&pop, out + "/popup.png");
    mainForm.ExitApp();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    return shots::Run(argc, argv, Draw);
}
