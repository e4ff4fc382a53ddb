// A list reply read for every list kind, as a first page and as a later page, against the same
// reply read through nlohmann's tree (how the client read replies before simdjson): both must
// agree on success, pager and rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/DecimalText.h"
#include "api/PlenkoAPIUnit.h"
#include "api/Utf8Cut.h"

namespace {

using plenko::Json;

struct Expected {
    bool success = false;
    plenko::PageRecord pager;
    bool hasList = false;
    std::vector<plenko::TListRow> rows;
};

std::string Cut(std::string text, size_t characters = 256) {
    text.resize(plenko::Utf8CharactersPrefix(text, characters));
    return text;
}

// A malformed id is only shown: cut to 64 characters, with an ellipsis when something went.
std::string ShownId(const std::string& id) {
    if (plenko::IsWellFormedItemId(id)) return id;
    std::string shown = Cut(id, plenko::kMaxItemIdBytes);
    if (shown.size() < id.size()) shown += "\xE2\x80\xA6";
    if (plenko::IsWellFormedItemId(shown)) std::abort();
    return shown;
}

// nlohmann refuses numbers beyond a double, which the client now reads as the largest one,
// and text that cannot be decoded, which the client now reads as U+FFFD. The nesting limit now
// applies to the document alone, not to bytes after a NUL that ends it.
std::optional<Json> Parse(const std::string& text) {
    if (!plenko::JsonDepthWithinLimit(text.substr(0, text.find('\0')))) return std::nullopt;
    Json value = Json::parse(text, nullptr, false);
    std::string candidate = text;
    if (value.is_discarded()) {
        if (std::optional<std::string> mended = plenko::ReplaceUndecodable(text)) {
            // What it writes decodes: a second pass finds nothing more.
            if (plenko::ReplaceUndecodable(*mended)) std::abort();
            candidate = std::move(*mended);
            value = Json::parse(candidate, nullptr, false);
        }
    }
    if (value.is_discarded()) {
        const std::optional<std::string> wide = plenko::WidenNumbers(candidate);
        if (wide) value = Json::parse(*wide, nullptr, false);
    }
    if (value.is_discarded()) return std::nullopt;
    return value;
}

Expected ReadWithNlohmann(const std::string& body, plenko::BrowseType type, bool firstPage,
                          plenko::PageRecord pager) {
    Expected out;
    std::optional<Json> reply = Parse(body);
    if (!reply || !reply->is_object()) return out;
    const std::string data = plenko::ReadString(*reply, "data", "");
    if (!data.empty()) {
        reply = Parse(data);
        if (!reply || !reply->is_object()) return out;
    }
    const Json* pagerObject = plenko::ReadObject(*reply, "pager");
    if (pagerObject == nullptr) return out;
    pager.PageID = plenko::ReadInt(*pagerObject, "pageID", 1);
    if (pager.PageID == 1) {
        const auto fromText =
            plenko::ParseDecimalInt32(plenko::ReadString(*pagerObject, "pageID", "1"));
        if (!fromText) return out;
        pager.PageID = *fromText;
    }
    if (firstPage) {
        pager.Status = "ok";
        pager.RecPerPage = plenko::ReadInt(*pagerObject, "recPerPage", 20);
        pager.PageTotal = plenko::ReadInt(*pagerObject, "pageTotal", 0);
        pager.PageCookie = plenko::ReadString(*pagerObject, "pageCookie", "");
        pager.RecTotal = plenko::ReadInt(*pagerObject, "recTotal", 0);
    }
    out.success = true;
    out.pager = pager;
    if (const Json* items = plenko::ReadArray(*reply, plenko::BrowseTypeListNames[type])) {
        out.hasList = true;
        for (const Json& item : *items) {
            plenko::TListRow row;
            row.Id = ShownId(plenko::ReadString(item, "id", ""));
            row.Title = plenko::ReadString(item, "name", "-");
            if (row.Title == "-") row.Title = plenko::ReadString(item, "title", "-");
            row.Title = Cut(row.Title);
            row.Status = Cut(plenko::ReadString(item, "status", ""));
            row.IsObject = item.is_object();
            out.rows.push_back(row);
        }
    }
    return out;
}

bool SamePager(const plenko::PageRecord& a, const plenko::PageRecord& b) {
    return a.Status == b.Status && a.PageID == b.PageID && a.PageTotal == b.PageTotal &&
           a.RecPerPage == b.RecPerPage && a.RecTotal == b.RecTotal && a.PageCookie == b.PageCookie;
}

bool SameRows(const std::vector<plenko::TListRow>& a, const std::vector<plenko::TListRow>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Id != b[i].Id || a[i].Title != b[i].Title || a[i].Status != b[i].Status ||
            a[i].IsObject != b[i].IsObject || a[i].New)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plenko::InitPlenkoAPI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    for (const plenko::BrowseType type : plenko::BrowseTypes) {
        for (const bool firstPage : {true, false}) {
            plenko::TDataResult result;
            result.Type = type;
            result.SubType = plenko::BrowseSubTypes[(size + type) % plenko::kBrowseSubTypeCount];
            result.IsFirstPage = firstPage;
            const plenko::PageRecord before = plenko::PageRecords[type][result.SubType];
            const Expected expected = ReadWithNlohmann(body, type, firstPage, before);
            if (firstPage) {
                // Handed over, with room past its end, as a load hands over the body it fetched.
                std::string fetched;
                fetched.reserve(body.size() + 64);
                fetched = body;
                plenko::ReadListReply(std::move(fetched), result, before);
            } else {
                plenko::ReadListReply(body, result, before);
            }
            // A result is either a failure without data or a success with rows.
            if (result.Success != (result.Data != nullptr)) std::abort();
            if (result.Success) {
                if (result.Pager.Status != "ok") std::abort();
                if (!result.Data->HasList && !result.Data->Rows.empty()) std::abort();
            } else if (plenko::PageRecords[type][result.SubType].PageID != before.PageID) {
                std::abort();
            }
            if (result.Success != expected.success) std::abort();
            if (result.Success && (!SamePager(result.Pager, expected.pager) ||
                                   result.Data->HasList != expected.hasList ||
                                   !SameRows(result.Data->Rows, expected.rows)))
                std::abort();
        }
    }
    return 0;
}
