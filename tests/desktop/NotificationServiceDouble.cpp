/*
 * Answers the org.freedesktop.Notifications calls that a program makes over D-Bus, keeps what it
 * received, and emits the signals that a user's action would cause. Bus calls enter through
 * Service::handleMessage, which picks the reply by member name and, for Notify, has Record store
 * the notice and choose its number. Tests read copies of the two recorded lists through the outer
 * class, under the same lock as the bus calls. InvokeAction and Dismiss go out through the
 * BusDouble instead and do not consult those lists, so the id is the caller's to supply.
 */
#include "desktop/NotificationServiceDouble.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QVariantMap>
#include <mutex>

namespace desktoptest {
namespace {

const QString kName = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// The width and height of an "image-data" value, (iiibiiay); empty when it is something else.
QSize ImageSize(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) return {};
    // The const matters: on a const QDBusArgument beginStructure() reads, while the non-const
    // overload starts writing.
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QStringLiteral("(iiibiiay)")) return {};
    int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    bool alpha = false;
    QByteArray data;
    argument.beginStructure();
    argument >> width >> height >> stride >> alpha >> bits >> channels >> data;
    argument.endStructure();
    // The pixel data must hold every row in full: a stride of 8 and a height of 2 need 16 bytes,
    // and 15 give an empty size. The cast widens the product before it is compared.
    if (data.size() < static_cast<qsizetype>(stride) * height) return {};
    return QSize(width, height);
}

// One lock for every instance, and constant-initialised: Qt hands each object to its thread
// through its own queues, which ThreadSanitizer does not see, so a lock inside the object would
// itself be unpublished. Taken by the constructor and by every call, it publishes the members.
std::mutex& ServiceMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

class NotificationServiceDouble::Service : public QDBusVirtualObject {
public:
    explicit Service(QStringList capabilities) : capabilities_(std::move(capabilities)) {
        std::lock_guard<std::mutex> lock(ServiceMutex());
    }

    QString introspect(const QString&) const override { return {}; }

    // Calls are told apart by member name and argument count, not by interface; a Notify with
    // seven arguments therefore ends in the UnknownMethod reply. Returning true tells Qt that the
    // message is dealt with, so it adds no answer of its own.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard<std::mutex> lock(ServiceMutex());
        const QString member = message.member();
        const QList<QVariant> in = message.arguments();
        if (member == QStringLiteral("GetCapabilities")) {
            // Wrapped in a QVariant, the list travels as one argument of type "as"; the server
            // information below is four separate strings.
            connection.send(message.createReply(QVariant(capabilities_)));
        } else if (member == QStringLiteral("GetServerInformation")) {
            connection.send(message.createReply({QStringLiteral("demo-notices"),
                                                 QStringLiteral("plenko.example"),
                                                 QStringLiteral("1.0"), QStringLiteral("1.2")}));
        } else if (member == QStringLiteral("Notify") && in.size() == 8) {
            connection.send(message.createReply(QVariant(Record(in))));
        } else if (member == QStringLiteral("CloseNotification") && in.size() == 1) {
            // The number is only noted: the notice stays in notices_, and no NotificationClosed
            // signal follows unless a test calls Dismiss.
            closeCalls_ << in[0].toUInt();
            connection.send(message.createReply());
        } else {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                         QStringLiteral("not offered here: ") + member));
        }
        return true;
    }

    QList<ReceivedNotice> Notices() const {
        std::lock_guard<std::mutex> lock(ServiceMutex());
        return notices_;
    }
    QList<uint> CloseCalls() const {
        std::lock_guard<std::mutex> lock(ServiceMutex());
        return closeCalls_;
    }

private:
    // Called with the lock held.
    uint Record(const QList<QVariant>& in) {
        ReceivedNotice notice;
        notice.appName = in[0].toString();
        notice.replacesId = in[1].toUInt();
        notice.appIcon = in[2].toString();
        notice.summary = in[3].toString();
        notice.body = in[4].toString();
        notice.actions = in[5].toStringList();
        // The nested a{sv} arrives as an undecoded QDBusArgument. A hint that is absent yields an
        // invalid QVariant below, hence an empty string or size.
        const QVariantMap hints = qdbus_cast<QVariantMap>(in[6]);
        notice.hintNames = hints.keys();
        notice.desktopEntry = hints.value(QStringLiteral("desktop-entry")).toString();
        notice.imageSize = ImageSize(hints.value(QStringLiteral("image-data")));
        notice.expireTimeout = in[7].toInt();
        // As notification services do: a notice that replaces one still known keeps its number.
        bool known = false;
        for (const ReceivedNotice& earlier : notices_) known |= earlier.id == notice.replacesId;
        // With lastId_ at 40, a first notice with replacesId 0 gets 41, one replacing 41 keeps 41,
        // and one replacing the unknown 7 gets 42. A replacement uses up no number and is appended
        // as well, so an id can occur twice in notices_.
        notice.id = notice.replacesId != 0 && known ? notice.replacesId : ++lastId_;
        notices_ << notice;
        return notice.id;
    }

    const QStringList capabilities_;
    QList<ReceivedNotice> notices_;
    QList<uint> closeCalls_;
    uint lastId_ = 40;  // not 1, so that a sender that assumes numbers shows
};

NotificationServiceDouble::NotificationServiceDouble(const QStringList& capabilities) {
    auto service = std::make_unique<Service>(capabilities);
    // Taken before the move empties the unique_ptr; service_ does not own the object.
    service_ = service.get();
    double_ = std::make_unique<BusDouble>(kName, kPath, std::move(service));
}

NotificationServiceDouble::~NotificationServiceDouble() = default;

QList<ReceivedNotice> NotificationServiceDouble::Notices() const {
    return service_->Notices();
}

QList<uint> NotificationServiceDouble::CloseCalls() const {
    return service_->CloseCalls();
}

void NotificationServiceDouble::InvokeAction(uint id, const QString& key,
                                             const QString& activationToken) {
    // Null, not empty, suppresses the signal: an empty but non-null token is still sent. It
    // precedes ActionInvoked so that the program has the token when it handles the action.
    if (!activationToken.isNull())
        double_->EmitSignal(kInterface, QStringLiteral("ActivationToken"), {id, activationToken});
    double_->EmitSignal(kInterface, QStringLiteral("ActionInvoked"), {id, key});
}

void NotificationServiceDouble::Dismiss(uint id) {
    // The reason is unsigned on the bus, so a plain 2 would give the signal the signature "ui"
    // instead of "uu".
    double_->EmitSignal(kInterface, QStringLiteral("NotificationClosed"), {id, 2u});
}

}  // namespace desktoptest
