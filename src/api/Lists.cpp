#include "Lists.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "DecimalText.h"
#include "Http.h"
#include "JsonRead.h"
#include "RequestUrls.h"
#include "Utf8Cut.h"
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

// Cuts the "name" and "title" of each item of the list that the windows show.
void CutTitles(Json& data, BrowseType type) {
    const auto items = data.find(BrowseTypeListNames[type]);
    if (items == data.end() || !items->is_array()) return;
    for (Json& item : *items) {
        if (!item.is_object()) continue;
        for (const char* member : {"name", "title"}) {
            const auto text = item.find(member);
            if (text == item.end() || !text->is_string()) continue;
            auto& value = text->get_ref<std::string&>();
            const size_t keep = Utf8CharactersPrefix(value, kMaxTitleCharacters);
            if (keep == value.size()) continue;
            value.resize(keep);
            value.shrink_to_fit();
        }
    }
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

// Steps of reading a reply; false is a data failure. The parsed reply moves into the result
// at the end, so the body is parsed once and the data never copied.
bool ReadReply(const std::string& body, TDataResult& result, PageRecord& pager) {
    if (!JsonDepthWithinLimit(body)) return false;
    Json reply = Json::parse(body, nullptr, false);
    result.ReplyNotJson = reply.is_discarded();
    if (!reply.is_object()) return false;

    // The data object may come encoded once more as a string. The text is taken out and the
    // rest of the reply released first, so that only one large tree is alive at a time.
    const auto data = reply.find("data");
    if (data != reply.end() && data->is_string() && !data->get_ref<const std::string&>().empty()) {
        const std::string text = std::move(data->get_ref<std::string&>());
        reply = Json();
        if (!JsonDepthWithinLimit(text)) return false;
        reply = Json::parse(text, nullptr, false);
        if (!reply.is_object()) return false;
    }

    const Json* pagerObject = ReadObject(reply, "pager");
    if (pagerObject == nullptr) return false;

    pager.PageID = ReadInt(*pagerObject, "pageID", 1);
    if (pager.PageID == 1) {
        // A page number sent as a string.
        const auto fromText = ParseDecimalInt32(ReadString(*pagerObject, "pageID", "1"));
        if (!fromText) return false;
        pager.PageID = *fromText;
    }
    if (result.IsFirstPage) {
        pager.Status = "ok";
        pager.RecPerPage = ReadInt(*pagerObject, "recPerPage", 20);
        pager.PageTotal = ReadInt(*pagerObject, "pageTotal", 0);
        pager.PageCookie = ReadString(*pagerObject, "pageCookie", std::string());
        pager.RecTotal = ReadInt(*pagerObject, "recTotal", 0);
    }

    CutTitles(reply, result.Type);
    result.Pager = pager;
    PageRecords[result.Type][result.SubType] = std::move(pager);
    result.Data = std::make_unique<Json>(std::move(reply));
    return true;
}

}  // namespace

void ReadListReply(const std::string& body, TDataResult& result, PageRecord pager) {
    bool ok = false;
    try {
        ok = ValidList(result.Type, result.SubType) && ReadReply(body, result, pager);
    } catch (...) {
        ok = false;
    }
    if (ok) {
        result.Success = true;
    } else {
        DataFailure(result);
    }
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
        body = HttpGet(url);
        if (!body.empty()) {
            ReadListReply(body, *result, pager);
            Trace("END: LoadDataList", result->Success ? "ok" : "data failure");
            return result;
        }
    } catch (...) {
        // Handled below like a failed transfer.
    }
    result->Success = false;
    result->Data.reset();
    try {
        result->Message = FailureText(StringsUnit::Text(TextId::rserrorcannotconnect), url, body);
    } catch (...) {
        result->Message.clear();
    }
    Trace("END: LoadDataList", "cannot connect");
    return result;
}

}  // namespace plenko
