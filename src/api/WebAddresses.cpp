#include "api/WebAddresses.h"

#include <curl/curl.h>

#include <memory>

#include "api/Settings.h"

namespace web {

namespace {

// The host part of an absolute URL, lower-cased and without an IPv6 address's brackets, as
// browsers show it; empty when the text is not one (a bare host name has no scheme and so no
// host part either).
std::string HostOf(const std::string& url) {
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parts(curl_url(), &curl_url_cleanup);
    if (!parts || curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    char* host = nullptr;
    if (curl_url_get(parts.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr)
        return {};
    std::string text(host);
    curl_free(host);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

std::string ProductWebsite() {
    return plenko::ReadSettingText("/Links/Website", "https://www.plenko.org");
}

std::string ProductHostName() {
    const std::string website = ProductWebsite();
    const std::string host = HostOf(website);
    return host.empty() ? website : host;
}

std::string SourceCodePage() {
    return plenko::ReadSettingText("/Links/SourceCode",
                                   "https://github.com/plenko/plenko-notifier");
}

std::string HelpPermissionsPage() {
    return plenko::ReadSettingText("/Links/HelpPermissions",
                                   "https://www.plenko.org/book/api/permissions.html");
}

std::string HelpApiPage() {
    return plenko::ReadSettingText("/Links/HelpApi",
                                   "https://www.plenko.org/book/api/mechanism.html");
}

std::string ExampleServerAddress() {
    return "http://plenko.example.com";
}

}  // namespace web
