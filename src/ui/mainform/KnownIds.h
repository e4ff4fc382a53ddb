// The item numbers one tab has already shown, so that a first page can tell which are new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mainform {

class TKnownIds {
public:
    // The most numbers one tab remembers: far more than any page holds, so that only numbers
    // gone from the list for many loads are forgotten (a server whose ids change on each load
    // would otherwise grow this without end). A forgotten number that comes back counts as new.
    static constexpr size_t kCapacity = 50000;

    // Starts a first-page check; true when this is the tab's first first page since the list
    // was emptied, which records every number and announces none.
    bool BeginFirstPage() {
        recordOnly_ = !hadFirstPage_;
        hadFirstPage_ = true;
        ++check_;
        return recordOnly_;
    }
    // Records id as seen now; true when it is new (never on a record-only check). Beyond the
    // capacity the number seen longest ago goes, unless the check under way saw it: a number
    // on the current list is never forgotten.
    bool Check(const std::string& id) {
        const auto found = index_.find(id);
        if (found != index_.end()) {
            Seen& seen = *found->second;
            seen.check = check_;
            seenOrder_.splice(seenOrder_.begin(), seenOrder_, found->second);
            return false;
        }
        seenOrder_.push_front(Seen{id, check_});
        index_.emplace(seenOrder_.front().id, seenOrder_.begin());
        while (seenOrder_.size() > kCapacity && seenOrder_.back().check != check_) {
            index_.erase(seenOrder_.back().id);
            seenOrder_.pop_back();
        }
        return !recordOnly_;
    }
    // A first page has been recorded: later ones announce what they add.
    bool Seeded() const { return hadFirstPage_; }
    bool Contains(const std::string& id) const { return index_.count(id) != 0; }
    size_t Size() const { return index_.size(); }
    void Clear() {
        index_.clear();
        seenOrder_.clear();
        hadFirstPage_ = false;
        recordOnly_ = false;
    }

private:
    struct Seen {
        std::string id;
        uint64_t check;  // the first-page check that saw it last
    };
    // Most recently seen first; the index's keys view the ids held here, whose nodes never move.
    std::list<Seen> seenOrder_;
    std::unordered_map<std::string_view, std::list<Seen>::iterator> index_;
    uint64_t check_ = 0;
    bool hadFirstPage_ = false;
    bool recordOnly_ = false;  // the check under way records without announcing
};

}  // namespace mainform
