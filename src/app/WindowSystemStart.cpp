#include "app/WindowSystemStart.h"

#include <unistd.h>

#include <QByteArray>
#include <QMessageLogContext>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// A message as Qt gave it, without the file and function, which may not outlive the call. The
// category names one of Qt's logging categories, which live as long as the program.
struct Held {
    QtMsgType type;
    int line;
    const char* category;
    QString text;
};

std::mutex heldMutex;
std::vector<Held> held;
QtMessageHandler passOn = nullptr;

bool DisplaySet() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        const std::lock_guard<std::mutex> lock(heldMutex);
        held.push_back({type, context.line, context.category, text});
        return;
    }
    QStringList messages;
    {
        const std::lock_guard<std::mutex> lock(heldMutex);
        for (const Held& message : held) messages << message.text;
    }
    messages << text;
    const QByteArray line =
        WindowSystemStart::FailureLine(messages, DisplaySet()).toLocal8Bit() + '\n';
    ssize_t written = ::write(STDERR_FILENO, line.constData(), static_cast<size_t>(line.size()));
    (void)written;
    // Before Qt's abort: nothing was shown and nothing is saved.
    ::_exit(1);
}

}  // namespace

WindowSystemStart::WindowSystemStart() : previous_(qInstallMessageHandler(Hold)) {
    passOn = previous_;
}

WindowSystemStart::~WindowSystemStart() {
    qInstallMessageHandler(previous_);
    std::vector<Held> messages;
    {
        const std::lock_guard<std::mutex> lock(heldMutex);
        messages.swap(held);
    }
    for (const Held& message : messages) {
        if (passOn) {
            const QMessageLogContext context(nullptr, message.line, nullptr, message.category);
            passOn(message.type, context, message.text);
        } else {
            const QByteArray text = message.text.toLocal8Bit() + '\n';
            ssize_t written =
                ::write(STDERR_FILENO, text.constData(), static_cast<size_t>(text.size()));
            (void)written;
        }
    }
}

QString WindowSystemStart::FailureLine(const QStringList& messages, bool displaySet) {
    if (!displaySet) {
        return QStringLiteral(
            "plenko-notifier: no display to show its windows on (DISPLAY and WAYLAND_DISPLAY "
            "are unset): start it in a desktop session, or under xvfb-run");
    }
    // Qt's first word on it names the display it could not reach; its last is the generic
    // plugin text.
    const QString first = messages.isEmpty() ? QString() : messages.first();
    return QStringLiteral("plenko-notifier: cannot start the window system: ") +
           first.section(QLatin1Char('\n'), 0, 0).trimmed();
}
