// The program's start: the five windows in their order, then the event loop until the login
// window closes.
#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QUrl>
#include <cstdio>
#include <exception>
#include <string>

#include "AppWindows.h"
#include "Resources.h"
#include "SignalBridge.h"
#include "api/Http.h"
#include "platform/Browser.h"
#include "worker/TBackgroundWorker.h"

namespace {

// Handlers catch their own errors; this is the last net, so an exception never unwinds
// through Qt's event dispatch (which would abort the program).
class NotifierApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            plenko::Trace("notify", error.what());
        } catch (...) {
            plenko::Trace("notify", "unknown exception");
        }
        return false;
    }
};

int Run(int& argc, char** argv) {
    NotifierApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InitLoginResources();
    QApplication::setWindowIcon(QIcon(":/icons/app.svg"));
    platform::SetOpenUrlHook([](const std::string& url) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    });

    int status = 0;
    SignalBridge stopSignals;
    {
        AppWindows windows;
        TLoginForm& login = windows.login;
        QObject::connect(&login, &TLoginForm::closed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        // A shutdown, a kill or a closed terminal leaves as the menu's exit does: loads
        // stopped, signed out, settings saved.
        TMainForm& mainWindow = windows.main;
        QObject::connect(&stopSignals, &SignalBridge::Received, &mainWindow,
                         [&mainWindow](int signalNumber) {
                             plenko::Trace("signal", std::to_string(signalNumber));
                             mainWindow.ExitApp();
                         });

        login.show();
        status = app.exec();

        // Nothing may still run against the windows or the API state when they go.
        plenko::TransferAbortScope abortTransfers;
        worker::TBackgroundWorker::JoinAllAndDropCompletions();
    }
    platform::SetOpenUrlHook({});
    return status;
}

}  // namespace

int main(int, char** argv) {
    // The program reads no arguments: Qt sees the program's name alone.
    int argc = 1;
    char* args[] = {argv[0], nullptr};
    try {
        return Run(argc, args);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "plenko-notifier: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "plenko-notifier: unknown error\n");
    }
    return 1;
}
