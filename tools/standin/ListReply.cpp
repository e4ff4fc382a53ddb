/*
 * Builds one page of a list and wraps it as the server's reply. ListData cuts the page out of the
 * items and describes it in the pager. ListBody lets a fault change that object first, then
 * encodes it as text and hashes the text, so the MD5 covers the data as bent.
 */
#include "standin/ListReply.h"

#include <algorithm>

#include "standin/Md5.h"

namespace standin {

nlohmann::json ListData(int kind, const std::vector<Item>& all, long requestedPage, int perPage,
                        const std::string& pageCookie) {
    const long total = static_cast<long>(all.size());
    perPage = std::max(perPage, 1);
    // Rounds up: 45 items at 20 a page give 64 / 20 = 3 pages, and page 3 takes indexes 40 to 44.
    // An empty list gives 0, which clamp cannot take as an upper bound below 1.
    const long pageTotal = (total + perPage - 1) / perPage;
    const long pageId = pageTotal == 0 ? 0 : std::clamp(requestedPage, 1L, pageTotal);

    nlohmann::json items = nlohmann::json::array();
    if (pageId > 0) {
        const long first = (pageId - 1) * perPage;
        const long end = std::min(total, first + perPage);
        for (long i = first; i < end; ++i) items.push_back(ItemJson(kind, all[i]));
    }
    nlohmann::json data = nlohmann::json::object();
    data[std::string(kListMembers[kind])] = std::move(items);
    data["pager"] = {{"recTotal", total},
                     {"recPerPage", perPage},
                     {"pageTotal", pageTotal},
                     {"pageID", pageId},
                     {"pageCookie", pageCookie}};
    return data;
}

std::string ListBody(int kind, nlohmann::json data, const std::string& fault) {
    if (fault == "list-empty-body") return "";
    if (fault == "list-not-json")
        return "<html><body><h1>Fatal error</h1><p>数据库连接失败</p></body></html>\n";
    if (fault == "list-no-pager") data.erase("pager");
    if (fault == "list-no-items") data.erase(std::string(kListMembers[kind]));
    if (fault == "list-pageid-string" && data.contains("pager"))
        data["pager"]["pageID"] = std::to_string(data["pager"]["pageID"].get<long>());

    const auto replace = nlohmann::json::error_handler_t::replace;
    // Must come before data is moved into the reply, since the digest is taken over this text
    // either way. Invalid UTF-8 is replaced, where the default handler would throw.
    const std::string text = data.dump(-1, ' ', false, replace);
    nlohmann::ordered_json reply;  // status, data, md5: the server's member order
    reply["status"] = "success";
    if (fault == "list-data-object")
        reply["data"] = std::move(data);
    else
        reply["data"] = text;
    reply["md5"] = Md5Hex(text);
    return reply.dump(-1, ' ', false, replace);
}

}  // namespace standin
