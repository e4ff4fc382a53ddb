/*
 * Offers the start-at-login setting as a menu item and carries out the user's choice through the
 * platform's autostart functions. No copy of the state is kept here: the check is asked from the
 * platform each time, and both the query and the change build their command from ThisProgram.
 */
#include "ui/mainform/AutostartItems.h"

#include <QAction>
#include <QCoreApplication>
#include <filesystem>
#include <system_error>

#include "api/Settings.h"
#include "platform/Autostart.h"
#include "strings/StringsUnit.h"
#include "ui/mainform/TrayMenus.h"
#include "ui/widgets/QtText.h"

namespace mainform {

namespace {

// This same program, with the folder of the settings file it is using, so that the copy
// started at login finds the same sign-in.
platform::AutostartCommand ThisProgram() {
    std::error_code error;
    // The path is made absolute because a copy started at login may have another working
    // directory. The error_code overload reports a failure through error instead of throwing.
    const std::filesystem::path settings = std::filesystem::absolute(plenko::SettingsFile(), error);
    return {plenko::ui::ToStd(QCoreApplication::applicationFilePath()),
            settings.parent_path().string()};
}

}  // namespace

AutostartItems::AutostartItems(TrayMenus& menus, std::function<void(const std::string&)> report)
    : menus_(menus), report_(std::move(report)) {}

void AutostartItems::AddMenuItems(QAction* trayBefore, QAction* navigationBefore) {
    menus_.AddSetting({"MenuItemAutostart", QString::fromUtf8("开机启动"),
                       [] { return platform::AutostartEnabled(ThisProgram().settingsDir); },
                       [this](bool on) { Choose(on); }},
                      trayBefore, navigationBefore, this);
}

void AutostartItems::Choose(bool on) {
    const std::string reason = platform::SetAutostart(on, ThisProgram());
    // An empty reason means success; otherwise its text goes into the message for the user.
    if (!reason.empty())
        report_(StringsUnit::Format(StringsUnit::TextId::rserrorautostart, reason.c_str()));
}

}  // namespace mainform
