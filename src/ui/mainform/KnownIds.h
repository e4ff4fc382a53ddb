// The item numbers one tab has already shown, so that a first page can tell which are new.
#pragma once

#include <string>
#include <unordered_set>

class TKnownIds {
public:
    // Starts a first-page check; true when this is the tab's first first page since the list
    // was emptied, which records every number and announces none.
    bool BeginFirstPage() {
        recordOnly_ = !hadFirstPage_;
        hadFirstPage_ = true;
        return recordOnly_;
    }
    // Records id; true when it is new (never on a record-only check).
    bool Check(const std::string& id) {
        const bool inserted = ids_.insert(id).second;
        return inserted && !recordOnly_;
    }
    // A first page has been recorded: later ones announce what they add.
    bool Seeded() const { return hadFirstPage_; }
    bool Contains(const std::string& id) const { return ids_.count(id) != 0; }
    size_t Size() const { return ids_.size(); }
    void Clear() {
        ids_.clear();
        hadFirstPage_ = false;
        recordOnly_ = false;
    }

private:
    std::unordered_set<std::string> ids_;
    bool hadFirstPage_ = false;
    bool recordOnly_ = false;  // the check under way records without announcing
};
