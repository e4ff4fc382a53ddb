// A small Secret Service of our own on the session bus, for keyrings that a real one would only
// show behind a prompt: one whose collection is locked, one that refuses, one whose unlock
// prompt is never answered. It owns org.freedesktop.secrets from a connection and a thread of
// its own, so that it answers while the caller waits.
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>

namespace keyringtest {

class SecretServiceDouble {
public:
    enum class Mode {
        Locked,        // the default collection is locked; an unlock prompt is dismissed
        Refusing,      // every item call is refused
        SilentPrompt,  // locked, and its unlock prompt stays open until the double goes
    };
    // Messages that the double puts in its errors, for the save's reason.
    static const QString kLockedMessage;
    static const QString kRefusedMessage;

    // Returns once the service name is owned; throws std::runtime_error when it cannot be.
    explicit SecretServiceDouble(Mode mode);
    // Dismisses an open prompt, releases the name and joins the thread.
    ~SecretServiceDouble();
    SecretServiceDouble(const SecretServiceDouble&) = delete;
    SecretServiceDouble& operator=(const SecretServiceDouble&) = delete;

    // "Interface.Member" of every call received so far.
    QStringList Calls() const;

    class Service;

private:
    // Declared first, so that the service is deleted after its thread has been joined.
    std::unique_ptr<Service> service_;
    std::unique_ptr<QThread> thread_;
};

}  // namespace keyringtest
