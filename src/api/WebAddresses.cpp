#include "WebAddresses.h"

#include <QUrl>

#include "api/Settings.h"

namespace web {

std::string ProductWebsite() {
    return plenko::ReadSettingText("/Links/Website", "https://www.plenko.org");
}

std::string ProductHostName() {
    const QUrl url(QString::fromStdString(ProductWebsite()));
    const QString host = url.host();
    return host.isEmpty() ? ProductWebsite() : host.toStdString();
}

std::string SourceCodePage() {
    return plenko::ReadSettingText("/Links/SourceCode", "https://github.com/plenko/plenko-notifier");
}

std::string HelpPermissionsPage() {
    return plenko::ReadSettingText("/Links/HelpPermissions",
                                   "https://www.plenko.org/book/api/permissions.html");
}

std::string HelpApiPage() {
    return plenko::ReadSettingText("/Links/HelpApi", "https://www.plenko.org/book/api/mechanism.html");
}

std::string ExampleServerAddress() { return "http://plenko.example.com"; }

}  // namespace web
