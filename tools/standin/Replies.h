// Small helpers that fill an httplib reply.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "standin/HttpLib.h"

namespace standin {

std::string HtmlEscape(const std::string& text);

void ReplyJson(httplib::Response& res, const nlohmann::ordered_json& json, int status = 200);
void ReplyJsonText(httplib::Response& res, const std::string& body, int status = 200);
// A small UTF-8 page; `bodyHtml` is inserted as it stands, so escape what goes into it.
void ReplyHtml(httplib::Response& res, int status, const std::string& title,
               const std::string& bodyHtml);
void ReplyNotFound(httplib::Response& res, const std::string& what);

}  // namespace standin
