/*
 * Sends each notice in two asynchronous calls, GetCapabilities and then Notify, whose reply gives
 * the number kept as the channel's currentId. Show starts this at once on an idle channel; while a
 * request is running, Show and Close only leave their wish in the channel, and Sent carries it out
 * when the reply arrives. Signals from the service carry that number alone, so the slots find the
 * channel by comparing it, with 0 standing for no notice. The bus is first touched by Send,
 * through Connect, or by ServiceOffered.
 */
#include "ui/widgets/DesktopNotifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>
#include <utility>

#include "platform/Trace.h"
#include "ui/widgets/BringBack.h"
#include "ui/widgets/QtText.h"

namespace desktopnotifications {

// The "image-data" hint: raw RGBA rows, as freedesktop notification servers read them.
struct Image {
    int width = 0;
    int height = 0;
    // Bytes from the start of one row to the start of the next.
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

// The order and types written here are the wire format, (iiibiiay); the reading operator below has
// to keep the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const Image& image) {
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha
             << image.bitsPerSample << image.channels << image.data;
    argument.endStructure();
    return argument;
}

// qDBusRegisterMetaType needs both directions, although images are only sent here.
const QDBusArgument& operator>>(const QDBusArgument& argument, Image& image) {
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >>
        image.bitsPerSample >> image.channels >> image.data;
    argument.endStructure();
    return argument;
}

}  // namespace desktopnotifications

// Has to stand outside the namespaces; it lets QVariant::fromValue carry an Image in the hints.
Q_DECLARE_METATYPE(desktopnotifications::Image)

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The key most desktops invoke when the notice itself is clicked.
const QString kDefaultAction = QStringLiteral("default");
// The bus daemon answers at once; a hung one must not hold the windows for long.
constexpr int kBusQuestionMs = 1000;
constexpr int kServiceCallMs = 5000;

desktopnotifications::Image ImageData(const QImage& picture) {
    // This format lays the bytes out as red, green, blue, alpha on every machine, which is what
    // the defaults of Image (alpha, 8 bits, 4 channels) describe.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    desktopnotifications::Image image;
    image.width = rgba.width();
    image.height = rgba.height();
    image.rowStride = static_cast<int>(rgba.bytesPerLine());
    // Copies the pixels, since rgba ends with this function. A 64 by 64 picture has a stride of
    // 256 and gives 16384 bytes.
    image.data = QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                            static_cast<qsizetype>(rgba.sizeInBytes()));
    return image;
}

QDBusMessage Call(const QString& member) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, member);
}

}  // namespace

DesktopNotifications::DesktopNotifications(QObject* parent) : QObject(parent) {}

// Not at construction: the first use of the session bus starts Qt's D-Bus thread, and the
// type registration makes Qt D-Bus's type tables resident, neither of which a program that
// never announces on the desktop needs.
bool DesktopNotifications::Connect() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Asked before connected_, so a bus lost after an earlier success still gives false.
    if (!bus.isConnected()) return false;
    if (connected_) return true;
    // Keeps the subscriptions to one set: connecting again on a later Send would deliver each
    // signal twice.
    connected_ = true;
    // Must come before the first Notify, as an unregistered type cannot be marshalled into the
    // hints.
    qDBusRegisterMetaType<desktopnotifications::Image>();
    // Bound to the service's name: only its present owner can invoke our action.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                SLOT(OnActivationToken(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(OnActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(OnNotificationClosed(uint, uint)));
    auto* watcher =
        new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &DesktopNotifications::ServiceGone);
    return true;
}

DesktopNotifications::~DesktopNotifications() = default;

bool DesktopNotifications::ServiceOffered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // Blocks until the answer or the time limit. An error or an empty answer becomes an invalid
    // QVariant, which reads below as false or as an empty list.
    const auto ask = [&bus](const QString& member, const QVariantList& arguments) {
        QDBusMessage question = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), member);
        question.setArguments(arguments);
        const QDBusMessage answer = bus.call(question, QDBus::Block, kBusQuestionMs);
        return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()
                   ? answer.arguments().first()
                   : QVariant();
    };
    // A running service need not be one the bus can start, so the owner is asked for first. Two
    // unanswered questions hold the caller for about 2000 ms at most.
    if (ask(QStringLiteral("NameHasOwner"), {kService}).toBool()) return true;
    return ask(QStringLiteral("ListActivatableNames"), {}).toStringList().contains(kService);
}

void DesktopNotifications::SetApplication(const QString& name, const QString& iconName,
                                          const QImage& icon) {
    appName_ = name;
    iconName_ = iconName;
    icon_ = icon;
}

void DesktopNotifications::SetActionLabel(const QString& label) {
    actionLabel_ = label;
}

void DesktopNotifications::Show(int channel, const QString& summary, const QStringList& rows) {
    const Notice notice{summary, rows.mid(0, kMaxRows)};
    Channel& slot = channels_[channel];
    if (slot.sending) {
        // The later wish wins. Show A, Close, Show B while A is on its way: Close asks for a close
        // after sending, Show B withdraws that and waits, and Sent then sends B in place of A.
        slot.waiting = notice;
        slot.hasWaiting = true;
        slot.closeWhenSent = false;
        return;
    }
    Send(channel, notice);
}

void DesktopNotifications::Close() {
    for (auto& [channel, slot] : channels_) Close(channel);
}

void DesktopNotifications::Close(int channel) {
    Channel& slot = channels_[channel];
    if (slot.sending) {
        // The number of the notice on its way is not known yet, so the close is left to Sent; a
        // waiting notice is older than this close and is dropped.
        slot.hasWaiting = false;
        slot.closeWhenSent = true;
        return;
    }
    if (slot.currentId == 0) return;
    QDBusMessage close = Call(QStringLiteral("CloseNotification"));
    close << slot.currentId;
    QDBusConnection::sessionBus().send(close);
    // Cleared without waiting for the service, so the next Show starts a new notice and the later
    // NotificationClosed for the old number matches no channel.
    slot.currentId = 0;
}

uint DesktopNotifications::CurrentId(int channel) const {
    // Looks the channel up without adding it, as operator[] would.
    const auto found = channels_.find(channel);
    return found == channels_.end() ? 0 : found->second.currentId;
}

bool DesktopNotifications::Sending() const {
    for (const auto& [channel, slot] : channels_) {
        if (slot.sending) return true;
    }
    return false;
}

void DesktopNotifications::Send(int channel, const Notice& notice) {
    // Without a session bus the notice is dropped and the channel stays idle.
    if (!Connect()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Stays set across both calls until Sent clears it, so no second request can start on this
    // channel in between.
    channels_[channel].sending = true;
    // Whether the body is read as markup decides whether a title's "<" and "&" need escaping.
    auto* call = new QDBusPendingCallWatcher(
        bus.asyncCall(Call(QStringLiteral("GetCapabilities")), kServiceCallMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, channel, notice](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QStringList> reply = *finished;
                // A failed or late answer counts as no capabilities: the notice still goes out,
                // with its rows unescaped.
                SendWithCapabilities(channel, notice,
                                     reply.isValid() ? reply.value() : QStringList());
            });
}

void DesktopNotifications::SendWithCapabilities(int channel, const Notice& notice,
                                                const QStringList& capabilities) {
    QStringList rows = notice.rows;
    if (capabilities.contains(QStringLiteral("body-markup"))) {
        // A row "a<b" is sent as "a&lt;b", which a markup body shows as "a<b" again.
        for (QString& row : rows) row = row.toHtmlEscaped();
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), iconName_);
    if (!icon_.isNull())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(ImageData(icon_)));
    // Actions go as pairs of key and label; the key is what ActionInvoked brings back.
    const QStringList actions = {kDefaultAction, actionLabel_};

    QDBusMessage notify = Call(QStringLiteral("Notify"));
    // currentId is read now, not when Send began, so a notice closed in the meantime is not named
    // as the one to replace. 0 asks for a new notice, and -1 leaves the display time to the
    // service.
    notify << appName_ << channels_[channel].currentId << iconName_ << notice.summary
           << rows.join('\n') << actions << hints << -1;
    auto* call = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(notify, kServiceCallMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, channel](QDBusPendingCallWatcher* finished) { Sent(channel, finished); });
}

void DesktopNotifications::Sent(int channel, QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    Channel& slot = channels_[channel];
    // Cleared before anything below: Close would otherwise only mark the channel again instead of
    // closing.
    slot.sending = false;
    if (reply.isValid()) {
        // After a failure currentId keeps its earlier value, so the next notice still replaces the
        // one shown before.
        slot.currentId = reply.value();
    } else {
        plenko::Trace("DesktopNotifications", plenko::ui::ToStd(reply.error().message()));
    }
    // At most one of the two wishes is set, since Show withdraws the close and Close drops the
    // waiting notice.
    if (slot.closeWhenSent) {
        slot.closeWhenSent = false;
        Close(channel);
    } else if (slot.hasWaiting) {
        slot.hasWaiting = false;
        Send(channel, slot.waiting);
    }
}

void DesktopNotifications::OnActivationToken(uint id, const QString& token) {
    const bool valid = widgets::ValidActivationToken(token.toUtf8());
    // An invalid token also forgets the one held before, so the action that follows goes out with
    // an empty token.
    tokenFor_ = valid ? id : 0;
    token_ = valid ? token : QString();
}

void DesktopNotifications::OnActionInvoked(uint id, const QString& action) {
    // Hands the token out once, and only for the notice it came with; any action, even one ignored
    // below, uses up the pairing.
    const QString token = tokenFor_ == id ? std::exchange(token_, QString()) : QString();
    tokenFor_ = 0;
    // Channels without a notice hold 0, so a number of 0 would match one of them.
    if (id == 0 || action != kDefaultAction) return;
    for (const auto& [channel, slot] : channels_) {
        if (slot.currentId == id) {
            emit actionInvoked(channel, token);
            return;
        }
    }
}

void DesktopNotifications::OnNotificationClosed(uint id, uint) {
    if (id == 0) return;
    for (auto& [channel, slot] : channels_) {
        if (slot.currentId == id) slot.currentId = 0;
    }
}

// A service that went away or started anew knows nothing of our notices.
void DesktopNotifications::ServiceGone() {
    for (auto& [channel, slot] : channels_) slot.currentId = 0;
}
