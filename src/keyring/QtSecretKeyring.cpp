#include "keyring/QtSecretKeyring.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include <qt6keychain/keychain.h>

namespace keyring {
namespace {

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

// Runs the work posted to the job thread. The work waits in a queue of our own and the posted
// call names a method, so that Qt alone allocates and frees it: ThreadSanitizer cannot see the
// ordering inside Debian's uninstrumented Qt, only our mutex.
class JobRunner : public QObject {
    Q_OBJECT
public:
    void Add(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(work));
    }

    Q_INVOKABLE void RunQueued() {
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (queue_.empty()) return;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

// qtkeychain queues every job of the process in one object that is not thread-safe, lives on the
// thread that made it and cannot cancel a job (its backends keep a pointer to the job until the
// answer comes). So all jobs are made and run here, on one thread with its own event loop for
// the rest of the run, and callers on the window thread or a worker only wait for the answer.
// A job that never gets one (an unanswered prompt) stays here, harmless, behind its caller's
// time limit.
class JobThread {
public:
    static JobThread& Instance() {
        // Never destroyed: stopped when the application goes (below), the process ends after.
        static JobThread* instance = new JobThread;
        return *instance;
    }

    // False once the application is gone: nothing would run the work any more.
    bool Post(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_ || QCoreApplication::instance() == nullptr) return false;
        if (thread_ == nullptr) Start();
        runner_->Add(std::move(work));
        return QMetaObject::invokeMethod(runner_, "RunQueued", Qt::QueuedConnection);
    }

private:
    JobThread() = default;

    void Start() {
        thread_ = new QThread;
        thread_->setObjectName(QStringLiteral("keyring"));
        runner_ = new JobRunner;
        runner_->moveToThread(thread_);
        thread_->start();
        qAddPostRoutine(&JobThread::StopAtExit);
    }

    static void StopAtExit() {
        JobThread& self = Instance();
        std::lock_guard<std::mutex> lock(self.mutex_);
        self.stopped_ = true;
        self.thread_->quit();
        // A backend blocked in a call of its own may hold the thread; the process is ending.
        self.thread_->wait(2000);
    }

    std::mutex mutex_;
    bool stopped_ = false;
    QThread* thread_ = nullptr;
    JobRunner* runner_ = nullptr;  // lives on thread_
};

// What a job reported, handed from the job thread to the waiting caller.
struct Answer {
    std::mutex mutex;
    std::condition_variable arrived;
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    std::string reason;
    std::string text;
};

using JobMaker = std::function<QKeychain::Job*()>;

std::string SecondsText(std::chrono::milliseconds limit) {
    const auto tenths = (limit.count() + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    return text + " s";
}

// Runs the job that `make` creates on the job thread and waits up to `limit` for its answer.
// Nothing when no answer came in time.
std::shared_ptr<Answer> RunJob(JobMaker make, std::chrono::milliseconds limit,
                               std::string& reason) {
    auto answer = std::make_shared<Answer>();
    const bool posted = JobThread::Instance().Post([answer, make = std::move(make)] {
        QKeychain::Job* job = make();
        QObject::connect(job, &QKeychain::Job::finished, job, [answer](QKeychain::Job* done) {
            std::lock_guard<std::mutex> lock(answer->mutex);
            answer->error = done->error();
            answer->reason = done->errorString().toStdString();
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
                answer->text = read->textData().toStdString();
            answer->finished = true;
            answer->arrived.notify_all();
        });
        job->start();  // deletes itself once it has finished
    });
    if (!posted) {
        reason = "keyring: the program is ending";
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(answer->mutex);
    if (!answer->arrived.wait_for(lock, limit, [&answer] { return answer->finished; })) {
        reason = "keyring: no answer within " + SecondsText(limit) +
                 " (a prompt to unlock it may be waiting)";
        return nullptr;
    }
    return answer;
}

// Whether the collection that entries go to is locked. A locked entry is not found by a lookup
// that may not unlock, so "no such entry" from a locked keyring says nothing about the entry.
bool DefaultCollectionLocked(std::chrono::milliseconds limit) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const int wait = static_cast<int>(limit.count());
    QDBusMessage alias = QDBusMessage::createMethodCall(
        kSecretService, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    alias << QStringLiteral("default");
    const QDBusMessage found = bus.call(alias, QDBus::Block, wait);
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().isEmpty()) return false;
    const QString path = found.arguments().constFirst().value<QDBusObjectPath>().path();
    if (path.isEmpty() || path == QStringLiteral("/")) return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(
        kSecretService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    ask << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage reply = bus.call(ask, QDBus::Block, wait);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

std::string FailureReason(const Answer& answer) {
    return "keyring: " + (answer.reason.empty() ? std::string("unknown error") : answer.reason);
}

}  // namespace

QtSecretKeyring::QtSecretKeyring(QString service, std::chrono::milliseconds limit)
    : service_(std::move(service)), limit_(limit) {}

bool QtSecretKeyring::Running() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << kSecretService;
    const QDBusMessage reply = bus.call(ask, QDBus::Block, static_cast<int>(limit_.count()));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toBool();
}

// The jobs' texts are made on the job thread from plain copies: a QString shared with the caller
// would be released inside qtkeychain, where ThreadSanitizer cannot see its reference count.
bool QtSecretKeyring::Store(const std::string& id, const std::string& secret, std::string& reason,
                            platform::KeyringFailure& failure) {
    const std::shared_ptr<Answer> answer = RunJob(
        [service = service_.toStdString(), id, secret]() -> QKeychain::Job* {
            auto* job = new QKeychain::WritePasswordJob(QString::fromStdString(service));
            job->setKey(QString::fromStdString(id));
            job->setTextData(QString::fromStdString(secret));
            return job;
        },
        limit_, reason);
    failure = platform::KeyringFailure::NoAnswer;
    if (!answer) return false;
    failure = platform::KeyringFailure::None;
    if (answer->error == QKeychain::NoError) return true;
    failure = platform::KeyringFailure::Refused;
    reason = FailureReason(*answer);
    return false;
}

std::optional<std::string> QtSecretKeyring::Read(const std::string& id, std::string& reason,
                                                 platform::KeyringFailure& failure) {
    const std::shared_ptr<Answer> answer = RunJob(
        [service = service_.toStdString(), id]() -> QKeychain::Job* {
            auto* job = new QKeychain::ReadPasswordJob(QString::fromStdString(service));
            job->setKey(QString::fromStdString(id));
            return job;
        },
        limit_, reason);
    failure = platform::KeyringFailure::NoAnswer;
    if (!answer) return std::nullopt;
    failure = platform::KeyringFailure::None;
    if (answer->error == QKeychain::NoError) return answer->text;
    failure = platform::KeyringFailure::Refused;
    reason = FailureReason(*answer);
    if (answer->error == QKeychain::EntryNotFound) {
        if (DefaultCollectionLocked(limit_))
            reason = "keyring: locked";
        else
            failure = platform::KeyringFailure::Missing;
    }
    return std::nullopt;
}

bool QtSecretKeyring::Remove(const std::string& id, std::string& reason) {
    const std::shared_ptr<Answer> answer = RunJob(
        [service = service_.toStdString(), id]() -> QKeychain::Job* {
            auto* job = new QKeychain::DeletePasswordJob(QString::fromStdString(service));
            job->setKey(QString::fromStdString(id));
            return job;
        },
        limit_, reason);
    if (!answer) return false;
    if (answer->error == QKeychain::NoError || answer->error == QKeychain::EntryNotFound)
        return true;
    reason = FailureReason(*answer);
    return false;
}

KeyringInstallation::KeyringInstallation() {
    platform::SetSecretKeyring(std::make_shared<QtSecretKeyring>());
}

KeyringInstallation::~KeyringInstallation() {
    platform::SetSecretKeyring(nullptr);
}

}  // namespace keyring

#include "QtSecretKeyring.moc"
