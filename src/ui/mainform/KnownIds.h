// The item numbers one tab has already shown, so that a first page can tell which are new.
#pragma once

#include <string>
#include <unordered_set>

class TKnownIds {
public:
    // Starts a first-page check; true when this is the tab's first first page (the seeding run,
    // which records every number and announces none).
    bool BeginFirstPage() {
        seeding_ = !seeded_;
        seeded_ = true;
        return seeding_;
    }
    // Records id; true when it is new (never on a seeding run).
    bool Check(const std::string& id) {
        const bool inserted = ids_.insert(id).second;
        return inserted && !seeding_;
    }
    bool Seeded() const { return seeded_; }
    bool Contains(const std::string& id) const { return ids_.count(id) != 0; }
    size_t Size() const { return ids_.size(); }
    void Clear() {
        ids_.clear();
        seeded_ = false;
        seeding_ = false;
    }

private:
    std::unordered_set<std::string> ids_;
    bool seeded_ = false;  // the list's "#" entry
    bool seeding_ = false;
};
