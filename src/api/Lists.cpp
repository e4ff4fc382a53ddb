#include "api/Lists.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "api/DecimalText.h"
#include "api/Http.h"
#include "api/JsonRead.h"
#include "api/ReplyJson.h"
#include "api/RequestUrls.h"
#include "api/StatusNames.h"
#include "api/Utf8Cut.h"
#include "platform/Trace.h"
#include "strings/StringsUnit.h"

namespace plenko {
namespace {

using StringsUnit::TextId;

bool ValidList(BrowseType type, BrowseSubType subType) {
    return type >= 0 && type < kBrowseTypeCount && subType >= 0 && subType < kBrowseSubTypeCount;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Turns a page request into the page number to ask for, or empty for the first page.
// 64-bit arithmetic: a stored page at the edge of 32 bits must not overflow when stepped.
std::string ResolvePage(const std::string& request, const PageRecord& pager) {
    if (pager.Status != "ok") return std::string();  // no first page read yet
    const std::string page = Lower(request);
    const int64_t id = pager.PageID;
    const int64_t total = pager.PageTotal;
    if (page == "next" || page == "n") return std::to_string(std::min(id + 1, total));
    if (page == "prev" || page == "p") return std::to_string(std::min(id - 1, total));
    if (page == "last" || page == "l") return std::to_string(total);
    if (page == "first" || page == "f") return std::string();
    const auto number = ParseDecimalInt32(page);
    return number ? std::to_string(*number) : std::string();
}

// What a grid cell or popup row can show of a title; a longer one only costs the window thread.
constexpr size_t kMaxTitleCharacters = 256;

std::string CutTitle(std::string_view text) {
    return std::string(text.substr(0, Utf8CharactersPrefix(text, kMaxTitleCharacters)));
}

// A malformed id is kept only to be shown: cut like a title, with an ellipsis where it was cut,
// which also keeps the cut form from passing for a well-formed id.
std::string DisplayedId(std::string_view id, bool wellFormed) {
    if (wellFormed) return std::string(id);
    const size_t kept = Utf8CharactersPrefix(id, kMaxItemIdBytes);
    std::string shown(id.substr(0, kept));
    if (kept < id.size()) shown += "\xE2\x80\xA6";
    return shown;
}

// The row of one item: a single pass over its members, the last of a repeated name winning.
// idWellFormed tells whether the row's id may name the item (IsWellFormedItemId).
TListRow ReadRow(simdjson::dom::element item, bool& idWellFormed) {
    TListRow row;
    std::string_view id, name, title, status;
    bool hasName = false, hasTitle = false;
    simdjson::dom::object members;
    row.IsObject = item.get(members) == simdjson::SUCCESS;
    if (row.IsObject) {
        for (const auto field : members) {
            const std::string_view key = field.key;
            std::string_view text;
            const bool isText = field.value.get(text) == simdjson::SUCCESS;
            if (key == "id") {
                id = isText ? text : std::string_view();
            } else if (key == "name") {
                hasName = isText;
                name = text;
            } else if (key == "title") {
                hasTitle = isText;
                title = text;
            } else if (key == "status") {
                status = isText ? text : std::string_view();
            }
        }
    }
    idWellFormed = IsWellFormedItemId(id);
    row.Id = DisplayedId(id, idWellFormed);
    row.Status = CutTitle(status);
    // A "name" of "-" counts as none, so "title" is asked then too.
    row.Title = hasName ? CutTitle(name) : "-";
    if (row.Title == "-") row.Title = hasTitle ? CutTitle(title) : "-";
    return row;
}

void DataFailure(TDataResult& result) {
    result.Success = false;
    result.Data.reset();
    result.Pager = PageRecord();
    try {
        result.Message = StringsUnit::Text(TextId::rserrordatareturned);
    } catch (...) {
        result.Message.clear();
    }
}

// The two members of a data object that matter, the last of a repeated name winning.
struct DataMembers {
    bool hasPager = false;
    bool hasList = false;
    simdjson::dom::element pager;
    simdjson::dom::element list;
};

DataMembers FindDataMembers(simdjson::dom::object data, std::string_view listName) {
    DataMembers found;
    for (const auto field : data) {
        if (field.key == "pager") {
            found.hasPager = true;
            found.pager = field.value;
        } else if (field.key == listName) {
            found.hasList = true;
            found.list = field.value;
        }
    }
    return found;
}

// Steps of reading a reply; false is a data failure. The rows go straight into the result; no
// tree of the reply outlives this call. scratch holds the data text while it is parsed; it may
// be body itself, which is not read again once parsed.
bool ReadReply(const std::string& body, std::string& scratch, TDataResult& result,
               PageRecord& pager) {
    ReplyJson json(ReplyJson::Undecodable::Replace);
    if (!json.Parse(body)) return false;
    simdjson::dom::object reply;
    if (json.Root().get(reply) != simdjson::SUCCESS) return false;

    // The data object may come encoded once more as a string, a document of its own.
    simdjson::dom::element dataText;
    std::string_view text;
    if (FindMember(json.Root(), "data", dataText) && dataText.get(text) == simdjson::SUCCESS &&
        !text.empty()) {
        // Copied out with room for the padding, since parsing it replaces the document it lies
        // in. A body handed over takes the copy whenever it is large enough (the text is
        // shorter than its escaped form unless undecodable bytes were mended into longer
        // replacements): its pages are in use already, where a fresh buffer of a long list
        // costs a page fault for each of its pages.
        scratch.clear();
        scratch.reserve(text.size() + simdjson::SIMDJSON_PADDING);
        scratch.append(text);
        if (!json.Parse(scratch) || json.Root().get(reply) != simdjson::SUCCESS) return false;
    }

    const DataMembers members = FindDataMembers(reply, BrowseTypeListNames[result.Type]);
    if (!members.hasPager || !members.pager.is_object()) return false;
    const simdjson::dom::element pagerObject = members.pager;

    pager.PageID = ReadInt(pagerObject, "pageID", 1);
    if (pager.PageID == 1) {
        // A page number sent as a string.
        const auto fromText = ParseDecimalInt32(ReadString(pagerObject, "pageID", "1"));
        if (!fromText) return false;
        pager.PageID = *fromText;
    }
    if (result.IsFirstPage) {
        pager.Status = "ok";
        pager.RecPerPage = ReadInt(pagerObject, "recPerPage", 20);
        pager.PageTotal = ReadInt(pagerObject, "pageTotal", 0);
        pager.PageCookie = ReadString(pagerObject, "pageCookie", "");
        pager.RecTotal = ReadInt(pagerObject, "recTotal", 0);
    }

    auto data = std::make_unique<TListData>();
    simdjson::dom::array items;
    if (members.hasList && members.list.get(items) == simdjson::SUCCESS) {
        data->HasList = true;
        data->Rows.reserve(items.size());
        size_t malformed = 0;
        for (const simdjson::dom::element item : items) {
            bool idWellFormed = true;
            data->Rows.push_back(ReadRow(item, idWellFormed));
            if (!idWellFormed) {
                if (malformed++ == 0)
                    Trace("LoadDataList: malformed item id, shown cut", data->Rows.back().Id);
            }
        }
        if (malformed > 1) Trace("LoadDataList: malformed item ids", std::to_string(malformed));
    }

    result.Pager = std::move(pager);
    result.Data = std::move(data);
    return true;
}

void ReadRows(const std::string& body, std::string& scratch, TDataResult& result,
              PageRecord pager) {
    bool ok = false;
    try {
        ok = ValidList(result.Type, result.SubType) && ReadReply(body, scratch, result, pager);
    } catch (...) {
        ok = false;
    }
    if (ok) {
        result.Success = true;
    } else {
        DataFailure(result);
    }
}

}  // namespace

void ReadListRows(const std::string& body, TDataResult& result, PageRecord pager) {
    std::string scratch;
    ReadRows(body, scratch, result, std::move(pager));
}

void ReadListReply(const std::string& body, TDataResult& result, PageRecord pager) {
    ReadListRows(body, result, std::move(pager));
    if (result.Success) PageRecords[result.Type][result.SubType] = result.Pager;
}

void ReadListReply(std::string&& body, TDataResult& result, PageRecord pager) {
    ReadRows(body, body, result, std::move(pager));
    if (result.Success) PageRecords[result.Type][result.SubType] = result.Pager;
}

std::unique_ptr<TDataResult> LoadDataList(BrowseType type, BrowseSubType subType,
                                          const std::string& page) {
    Trace("BEGIN: LoadDataList", "`");
    auto result = std::make_unique<TDataResult>();
    result->Type = type;
    result->SubType = subType;
    if (!ValidList(type, subType)) {
        DataFailure(*result);
        return result;
    }

    std::string url;
    std::string body;
    TransferFailure failure;
    try {
        const PageRecord pager = PageRecords[type][subType];
        const std::string pageNumber = ResolvePage(page, pager);
        result->IsFirstPage = pageNumber.empty();
        url = GetAPI({{"module", "my"},
                      {"method", BrowseTypeNames[type]},
                      {"type", BrowseSubTypeNames[subType]},
                      {"pageID", pageNumber},
                      {"recTotal", std::to_string(pager.RecTotal)},
                      {"recPerPage", std::to_string(pager.RecPerPage)}});
        body = HttpGet(url, &failure);
        if (!body.empty()) {
            ReadListReply(std::move(body), *result, pager);
            Trace("END: LoadDataList", result->Success ? "ok" : "data failure");
            return result;
        }
    } catch (...) {
        // Handled below like a failed transfer.
    }
    result->Success = false;
    result->CannotConnect = true;
    result->Data.reset();
    try {
        result->Message =
            FailureText(StringsUnit::Text(TextId::rserrorcannotconnect), url, body, failure);
    } catch (...) {
        result->Message.clear();
    }
    Trace("END: LoadDataList", "cannot connect");
    return result;
}

}  // namespace plenko
