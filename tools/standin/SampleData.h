// The stand-in's lists: four kinds under ten filters, seeded with fixed sample items.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

inline constexpr std::array<std::string_view, 4> kKindWords = {"todo", "task", "bug", "story"};
inline constexpr std::array<std::string_view, 4> kListMembers = {"todos", "tasks", "bugs",
                                                                 "stories"};
inline constexpr std::array<std::string_view, 10> kFilterWords = {
    "today",    "yesterday",  "thisweek", "lastweek",   "assignedTo",
    "openedBy", "reviewedBy", "closedBy", "finishedBy", "resolvedBy"};
inline constexpr int kTodo = 0;

std::optional<int> KindIndex(std::string_view word);
std::optional<int> FilterIndex(std::string_view word);
// The list that new items go to when no filter is named: today for todos, else assignedTo.
int DefaultFilter(int kind);

struct Item {
    long id = 0;
    std::string title;
    std::string status;
    int pri = 3;
    std::string openedDate;
};

nlohmann::json ItemJson(int kind, const Item& item);
// The sample item of a kind with a given id: its title, status and dates follow from the id.
Item SampleItem(int kind, long id);

// Not thread-safe: the server state guards it.
class ItemStore {
public:
    ItemStore();  // the seeded sample lists

    const std::vector<Item>& List(int kind, int filter) const { return lists_[kind][filter]; }
    const Item* Find(int kind, long id) const;
    // New items at the top of one list (newest first); returns their ids, newest last.
    std::vector<long> Add(int kind, int filter, int count);
    // Every list replaced by `perList` fresh items.
    void Reset(int perList);

private:
    void Fill(int kind, int filter, int count);

    std::array<std::array<std::vector<Item>, 10>, 4> lists_;
    std::array<long, 4> lastId_{};
};

}  // namespace standin
