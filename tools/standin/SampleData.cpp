/*
 * Generates the sample items and keeps them in one vector for each pair of kind and filter. An
 * item is computed from its kind and id alone, and lastId_ counts ids up separately for each kind,
 * so the same sequence of calls gives the same data. Fill and Add both draw on that counter and
 * keep their list newest first. Kind and filter are used as array indices without a range check,
 * so they must lie in 0 to 3 and 0 to 9, as KindIndex and FilterIndex return them.
 */
#include "standin/SampleData.h"

#include <algorithm>
#include <cstdio>

namespace standin {

namespace {

// Seeded list sizes by kind and filter (filters in the order of kFilterWords). Some lists are
// empty on purpose, and tasks assigned to me fill three pages of 20.
constexpr int kSeedCounts[4][10] = {
    {5, 3, 12, 0, 0, 0, 0, 0, 0, 0},  // todo
    {0, 0, 0, 0, 45, 7, 0, 0, 4, 0},  // task
    {0, 0, 0, 0, 8, 3, 0, 2, 0, 0},   // bug
    {0, 0, 0, 0, 6, 0, 2, 1, 0, 0},   // story
};

// Rows here and in kStatuses follow the order of kKindWords. They may differ in length, since
// SampleItem takes the id modulo the row's size, but an empty row would make it divide by zero.
const std::vector<std::vector<const char*>> kTitles = {
    {"整理周会纪要", "回复客户邮件", "准备季度汇报材料", "预订会议室", "更新个人周报",
     "检查服务器备份", "参加需求评审会"},
    {"实现登录页记住密码", "优化列表加载速度", "编写接口文档", "修复分页控件显示",
     "重构配置文件读写", "补充单元测试", "调整托盘图标菜单", "适配高分屏显示"},
    {"登录后列表为空", "切换语言后按钮文字被截断", "分页到最后一页时报错", "托盘提示信息显示乱码",
     "长标题没有显示省略号", "网络断开后没有错误提示"},
    {"作为用户，我希望收到新任务提醒", "作为用户，我希望切换界面语言",
     "作为管理员，我希望查看团队待办", "作为用户，我希望在浏览器中打开条目",
     "作为用户，我希望自动登录"},
};

const std::vector<std::vector<const char*>> kStatuses = {
    {"wait", "doing", "done"},
    {"wait", "doing", "done", "pause", "cancel", "closed"},
    {"active", "resolved", "closed"},
    {"draft", "active", "changed", "closed"},
};

}  // namespace

std::optional<int> KindIndex(std::string_view word) {
    auto it = std::find(kKindWords.begin(), kKindWords.end(), word);
    if (it == kKindWords.end()) return std::nullopt;
    return static_cast<int>(it - kKindWords.begin());
}

std::optional<int> FilterIndex(std::string_view word) {
    auto it = std::find(kFilterWords.begin(), kFilterWords.end(), word);
    if (it == kFilterWords.end()) return std::nullopt;
    return static_cast<int>(it - kFilterWords.begin());
}

int DefaultFilter(int kind) {
    return kind == kTodo ? 0 : 4;
}

nlohmann::json ItemJson(int kind, const Item& item) {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = std::to_string(item.id);  // ids travel as JSON strings, as the real server's do
    json[kind == 0 || kind == 1 ? "name" : "title"] = item.title;
    json["status"] = item.status;
    json["pri"] = std::to_string(item.pri);
    json["openedDate"] = item.openedDate;
    return json;
}

ItemStore::ItemStore() {
    for (int kind = 0; kind < 4; ++kind)
        for (int filter = 0; filter < 10; ++filter) Fill(kind, filter, kSeedCounts[kind][filter]);
}

// Task 45, for example, gets title 45 % 8 = 5, status 45 % 6 = 3 ("pause"), priority 1 + 45 % 4 =
// 2 and the date "2024-06-18 09:45:00". Days stay within 1 to 28, so every date is valid in June.
Item SampleItem(int kind, long id) {
    Item item;
    item.id = id;
    const auto& titles = kTitles[kind];
    const auto& statuses = kStatuses[kind];
    item.title = std::string(titles[item.id % titles.size()]) + " " + std::to_string(item.id);
    item.status = statuses[item.id % statuses.size()];
    item.pri = static_cast<int>(1 + item.id % 4);
    char date[32];
    std::snprintf(date, sizeof date, "2024-06-%02ld 09:%02ld:00", 1 + item.id % 28, item.id % 60);
    item.openedDate = date;
    return item;
}

// lastId_ is not set back when a list is cleared, so a refilled list gets new ids and an id is not
// used twice within a kind.
void ItemStore::Fill(int kind, int filter, int count) {
    auto& list = lists_[kind][filter];
    list.clear();
    for (int i = 0; i < count; ++i) list.push_back(SampleItem(kind, ++lastId_[kind]));
    std::reverse(list.begin(), list.end());  // newest first, as orderBy=id_desc asks
}

// The pointer refers into a list's vector, so a later Add or Reset can leave it dangling; copy the
// item before that can happen.
const Item* ItemStore::Find(int kind, long id) const {
    for (const auto& list : lists_[kind])
        for (const auto& item : list)
            if (item.id == id) return &item;
    return nullptr;
}

std::vector<long> ItemStore::Add(int kind, int filter, int count) {
    std::vector<long> ids;
    auto& list = lists_[kind][filter];
    for (int i = 0; i < count; ++i) {
        Item item = SampleItem(kind, ++lastId_[kind]);
        ids.push_back(item.id);
        list.insert(list.begin(), std::move(item));
    }
    return ids;
}

void ItemStore::Reset(int perList) {
    for (int kind = 0; kind < 4; ++kind)
        for (int filter = 0; filter < 10; ++filter) Fill(kind, filter, perList);
}

}  // namespace standin
