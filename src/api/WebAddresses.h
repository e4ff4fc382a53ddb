// The web addresses the windows open: settings in config.json under "/Links/...", with our
// defaults when absent. Plain C++, so the addresses are read and tested without Qt.
#pragma once

#include <string>

namespace web {

std::string ProductWebsite();        // "/Links/Website"
std::string ProductHostName();       // host part of ProductWebsite(), shown on the login window
std::string SourceCodePage();        // "/Links/SourceCode"
std::string HelpPermissionsPage();   // "/Links/HelpPermissions"
std::string HelpApiPage();           // "/Links/HelpApi"
std::string ExampleServerAddress();  // shown in the address field's placeholder

}  // namespace web
