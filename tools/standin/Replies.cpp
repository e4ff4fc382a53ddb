/*
 * Fills in httplib responses: ReplyJson serialises and passes its text to ReplyJsonText, and
 * ReplyNotFound builds a small body and passes it to ReplyHtml, so the content type of each format
 * is set in one place.
 */
#include "standin/Replies.h"

namespace standin {

// The text is scanned once, so the "&" of an entity just written is not escaped again: "a<b" gives
// "a&lt;b". Both quote characters are covered too, so the result also fits inside a quoted
// attribute value.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void ReplyJson(httplib::Response& res, const nlohmann::ordered_json& json, int status) {
    // Invalid UTF-8 from a request (an account, say) is replaced rather than thrown on.
    ReplyJsonText(res, json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), status);
}

void ReplyJsonText(httplib::Response& res, const std::string& body, int status) {
    res.status = status;
    res.set_content(body, "application/json; charset=utf-8");
}

void ReplyHtml(httplib::Response& res, int status, const std::string& title,
               const std::string& bodyHtml) {
    res.status = status;
    res.set_content("<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>" +
                        HtmlEscape(title) + "</title></head>\n<body>\n" + bodyHtml +
                        "\n</body>\n</html>\n",
                    "text/html; charset=utf-8");
}

void ReplyNotFound(httplib::Response& res, const std::string& what) {
    ReplyHtml(res, 404, "404 Not Found", "<h1>404 Not Found</h1>\n<p>" + HtmlEscape(what) + "</p>");
}

}  // namespace standin
