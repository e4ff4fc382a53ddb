// The program's start: the command line, the settings file and the one running copy for it,
// then the five windows in their order and the event loop until the login window closes.
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QUrl>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "api/Http.h"
#include "api/Settings.h"
#include "api/TrustedRoots.h"
#include "app/CommandLine.h"
#include "app/NotifierApplication.h"
#include "app/SettingsLocation.h"
#include "app/SignalBridge.h"
#include "app/SingleInstance.h"
#include "app/WindowSystemStart.h"
#include "keyring/QtSecretKeyring.h"
#include "platform/Autostart.h"
#include "platform/Browser.h"
#include "platform/Heap.h"
#include "platform/OutOfMemory.h"
#include "platform/Trace.h"
#include "plenko/Version.h"
#include "ui/AppWindows.h"
#include "ui/look/Pictures.h"
#include "worker/TBackgroundWorker.h"

namespace {

void SetUpApplication() {
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral(PLENKO_APP_ID));
    QApplication::setWindowIcon(PictureIcon(QStringLiteral("app")));
    platform::SetOpenUrlHook([](const std::string& url) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    });
}

// The command line's CA file was checked when it was read; the settings' one is said here when
// it cannot serve, and the system's roots alone are trusted then.
void TrustCaFile(const CommandLine& options) {
    const std::string caFile = options.caFile.isEmpty()
                                   ? plenko::SettingsCaFile()
                                   : QFile::encodeName(options.caFile).toStdString();
    if (caFile.empty()) return;
    plenko::SetTrustedCaFile(caFile);
    plenko::Trace("trusted CA file", caFile);
    const std::string problem = plenko::CaFileProblem(caFile);
    if (!problem.empty())
        std::fprintf(stderr,
                     "plenko-notifier: cannot use the CA file of /Tls/CaFile, so only the "
                     "system's trusted roots count: %s\n",
                     problem.c_str());
}

// The five windows, wired to the second starts and the stop signals, until the login window
// closes. With --minimized, signed in automatically, the program starts in the tray.
int RunWindows(QApplication& app, const CommandLine& options, SingleInstance& instance,
               SignalBridge& stopSignals) {
    AppWindows windows;
    QObject::connect(
        &instance, &SingleInstance::raiseRequested, &app,
        [&windows](const QString& activationToken) { windows.BringForward(activationToken); });
    TLoginForm& login = windows.login;
    QObject::connect(&login, &TLoginForm::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // A shutdown, a kill or a closed terminal leaves as the menu's exit does: loads
    // stopped, signed out, settings saved.
    TMainForm& mainWindow = windows.main;
    QObject::connect(&stopSignals, &SignalBridge::received, &mainWindow,
                     [&mainWindow](int signalNumber) {
                         plenko::Trace("signal", std::to_string(signalNumber));
                         mainWindow.ExitApp();
                     });

    login.SetGivenAddress(options.server.toStdString());
    login.Start(options.minimized);
    const int status = app.exec();

    // Nothing may still run against the windows or the API state when they go.
    plenko::TransferAbortScope abortTransfers;
    worker::TBackgroundWorker::JoinAllAndDropCompletions();
    return status;
}

int Run(int& argc, char** argv) {
    // Qt takes its own options (-platform, -style ...) out of argv here. Without a display it
    // would abort; the window system's start says so in one line instead.
    auto start = std::make_unique<WindowSystemStart>();
    NotifierApplication app(argc, argv);
    start.reset();
    CommandLine options;
    if (!ParseCommandLine(QCoreApplication::arguments(), options)) return 2;
    plenko::SetTraceEnabled(options.verbose || qgetenv("PLENKO_LOG") == "1");
    worker::TBackgroundWorker::SetErrorReporter(
        [](const std::string& where, const std::string& what) { plenko::Trace(where, what); });

    const QString settingsFile = ChooseSettingsFile(options.settingsDir);
    plenko::SetSettingsFile(QFile::encodeName(settingsFile).toStdString());
    plenko::Trace("settings file", settingsFile.toStdString());
    TrustCaFile(options);

    // Before anything can be asked of this copy: a signal from here on ends it by its exit path.
    SignalBridge stopSignals;
    SingleInstance instance(settingsFile);
    // A start the desktop hands a token to (a click in its menu while the program runs)
    // passes it to the running copy, whose window may then take the focus.
    switch (instance.Claim(qgetenv("XDG_ACTIVATION_TOKEN"))) {
        case SingleInstance::Outcome::OtherRaised:
            return 0;
        case SingleInstance::Outcome::OtherSilent:
            std::fprintf(stderr, "plenko-notifier: another copy runs with %s but does not answer\n",
                         QFile::encodeName(settingsFile).constData());
            return 1;
        case SingleInstance::Outcome::First:
        case SingleInstance::Outcome::Unavailable:
            break;
    }

    // An entry an earlier version wrote for this folder gets today's form.
    const std::string autostart = platform::RefreshAutostart(
        QFile::encodeName(QFileInfo(settingsFile).absolutePath()).toStdString());
    if (!autostart.empty()) plenko::Trace("autostart", autostart);

    SetUpApplication();
    // The digest goes to the desktop's keyring while one runs.
    keyring::KeyringInstallation keyring;
    const int status = RunWindows(app, options, instance, stopSignals);
    platform::SetOpenUrlHook({});
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    platform::KeepLoadsMemoryApart();
    platform::EndOnFailedAllocation();
    QCoreApplication::setApplicationName(QStringLiteral("plenko-notifier"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PLENKO_VERSION));
    try {
        if (const std::optional<int> status = AnswerInfoOptions(argc, argv)) return *status;
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        platform::EndForLackOfMemory();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "plenko-notifier: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "plenko-notifier: unknown error\n");
    }
    return 1;
}
