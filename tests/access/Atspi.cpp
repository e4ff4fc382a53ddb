/*
 * Reads a program's accessible objects over D-Bus and turns the replies into plain nodes and
 * events for the tests. The constructor asks the session bus where the accessibility bus is and
 * opens a connection to it, which every later request and subscription uses. Requests go through
 * Call, and a failed one shows up as an empty name, list or field rather than as an error. Listen
 * must run before the actions whose events a test wants to see, since Received records only what
 * arrives after the subscription.
 */
#include "access/Atspi.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <array>

namespace accesstest {

namespace {

// Limits each single call, not a whole walk: Tree makes several calls for each node, so it may
// take far longer in total.
constexpr int kTimeoutMs = 5000;
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// AT-SPI's states, in the order of their bits.
constexpr std::array<const char*, 44> kStates = {
    "invalid",         "active",
    "armed",           "busy",
    "checked",         "collapsed",
    "defunct",         "editable",
    "enabled",         "expandable",
    "expanded",        "focusable",
    "focused",         "has-tooltip",
    "horizontal",      "iconified",
    "modal",           "multi-line",
    "multiselectable", "opaque",
    "pressed",         "resizable",
    "selectable",      "selected",
    "sensitive",       "showing",
    "single-line",     "stale",
    "transient",       "vertical",
    "visible",         "manages-descendants",
    "indeterminate",   "required",
    "truncated",       "animated",
    "invalid-entry",   "supports-autocompletion",
    "selectable-text", "is-default",
    "visited",         "checkable",
    "has-popup",       "read-only",
};

// An error reply or one without arguments gives a default argument, whose currentType is not
// ArrayType. Callers test for that type before they read, so a failed call ends as an empty list.
QDBusArgument ArgumentOf(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusArgument>();
}

std::string Std(const QString& text) {
    return text.toStdString();
}

}  // namespace

// Tests a node before its children and stops at the first match. The pointer leads into root's own
// tree, so root must outlive it; a temporary tree must not be passed.
const Node* Find(const Node& root, const std::function<bool(const Node&)>& match) {
    if (match(root)) return &root;
    for (const Node& child : root.children) {
        if (const Node* found = Find(child, match)) return found;
    }
    return nullptr;
}

// Keeps the order of Find, parents before their children, and the pointers likewise last only as
// long as root.
std::vector<const Node*> FindAll(const Node& root, const std::function<bool(const Node&)>& match) {
    std::vector<const Node*> found;
    if (match(root)) found.push_back(&root);
    for (const Node& child : root.children) {
        for (const Node* node : FindAll(child, match)) found.push_back(node);
    }
    return found;
}

// Each level indents by two spaces. Only the states listed here are printed, so a state absent
// from the text, such as "enabled", may still be set on the node.
std::string Dump(const Node& node, int depth) {
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += "[" + node.role + "] \"" + node.name + "\"";
    for (const std::string& state : node.states) {
        if (state == "checked" || state == "selected" || state == "focused" || state == "busy" ||
            state == "showing")
            line += " " + state;
    }
    if (!node.actions.empty()) {
        line += " {";
        for (const std::string& action : node.actions) line += action + ",";
        line += "}";
    }
    line += "\n";
    for (const Node& child : node.children) line += Dump(child, depth + 1);
    return line;
}

Atspi::Atspi(bool inProcess) : inProcess_(inProcess) {
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address =
        QDBusConnection::sessionBus().call(ask, QDBus::Block, kTimeoutMs);
    if (!address.isValid()) return;
    // Qt keeps connections by name, so the counter gives every reader a connection of its own
    // instead of a share in an earlier one.
    static int serial = 0;
    bus_ = QDBusConnection::connectToBus(address.value(),
                                         QStringLiteral("atspi-reader-%1").arg(++serial));
    connected_ = bus_.isConnected();
}

// When the program read is this process, a plain blocking wait would keep it from answering itself
// until the timeout. BlockWithGui runs the event loop meanwhile, so other slots, Received among
// them, may run before this returns.
QDBusMessage Atspi::Call(const Ref& ref, const QString& interface, const QString& method,
                         const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(ref.bus, ref.path, interface, method);
    call.setArguments(args);
    return bus_.call(call, inProcess_ ? QDBus::BlockWithGui : QDBus::Block, kTimeoutMs);
}

// The registry's children are the programs that have joined; the bus itself is asked which process
// owns each one's name. Until the program has registered the result is empty, so a caller can
// poll.
std::optional<Ref> Atspi::ApplicationOf(qint64 pid) {
    const Ref registry{QStringLiteral("org.a11y.atspi.Registry"),
                       QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const Ref& app : Children(registry)) {
        const QDBusReply<uint> owner = bus_.interface()->servicePid(app.bus);
        if (owner.isValid() && static_cast<qint64>(owner.value()) == pid) return app;
    }
    return std::nullopt;
}

std::vector<Ref> Atspi::Children(const Ref& ref) {
    std::vector<Ref> children;
    const QDBusArgument list = ArgumentOf(Call(ref, kAccessible, QStringLiteral("GetChildren")));
    if (list.currentType() != QDBusArgument::ArrayType) return children;
    list.beginArray();
    while (!list.atEnd()) {
        Ref child;
        QDBusObjectPath path;
        list.beginStructure();
        // The path is an object path on the wire, a D-Bus type distinct from string, so it is read
        // into its own type first.
        list >> child.bus >> path;
        list.endStructure();
        child.path = path.path();
        children.push_back(child);
    }
    list.endArray();
    return children;
}

std::string Atspi::Name(const Ref& ref) {
    const QDBusMessage reply = Call(ref, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return Std(reply.arguments().first().value<QDBusVariant>().variant().toString());
}

// Depth counts the levels below ref: 0 reads the node alone, 1 adds its children. The tree is put
// together from many calls, so a program that changes meanwhile can yield a mix of old and new.
Node Atspi::Tree(const Ref& ref, int depth) {
    Node node;
    node.ref = ref;
    const QDBusMessage role = Call(ref, kAccessible, QStringLiteral("GetRoleName"));
    if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty())
        node.role = Std(role.arguments().first().toString());
    node.name = Name(ref);
    const QDBusMessage description =
        Call(ref, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {kAccessible, QStringLiteral("Description")});
    if (description.type() == QDBusMessage::ReplyMessage && !description.arguments().isEmpty())
        node.description =
            Std(description.arguments().first().value<QDBusVariant>().variant().toString());

    const QDBusArgument states = ArgumentOf(Call(ref, kAccessible, QStringLiteral("GetState")));
    if (states.currentType() == QDBusArgument::ArrayType) {
        std::vector<uint> words;
        states.beginArray();
        while (!states.atEnd()) {
            uint word = 0;
            states >> word;
            words.push_back(word);
        }
        states.endArray();
        // The states come as 32-bit words, lowest bits first. Bit 41, "checkable", is in word 1
        // (41 / 32) at bit 9 (41 % 32); a word missing from the reply counts as no states set.
        for (size_t bit = 0; bit < kStates.size(); ++bit) {
            const size_t word = bit / 32;
            if (word < words.size() && (words[word] >> (bit % 32)) & 1u)
                node.states.insert(kStates[bit]);
        }
    }

    const QDBusArgument actions = ArgumentOf(
        Call(ref, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetActions")));
    if (actions.currentType() == QDBusArgument::ArrayType) {
        actions.beginArray();
        while (!actions.atEnd()) {
            QString name, description, keys;
            actions.beginStructure();
            actions >> name >> description >> keys;
            actions.endStructure();
            // Every entry is kept, even one with an empty name, because DoAction passes the
            // position in this list as the action's index.
            node.actions.push_back(Std(name));
        }
        actions.endArray();
    }
    if (depth > 0) {
        for (const Ref& child : Children(ref)) node.children.push_back(Tree(child, depth - 1));
    }
    return node;
}

// Reads the node afresh to turn the name into an index; the first of equal names wins. True means
// that the call was answered without an error, false also that no such action exists.
bool Atspi::DoAction(const Ref& ref, const std::string& action) {
    const Node node = Tree(ref, 0);
    for (size_t i = 0; i < node.actions.size(); ++i) {
        if (node.actions[i] != action) continue;
        const QDBusMessage reply = Call(ref, QStringLiteral("org.a11y.atspi.Action"),
                                        QStringLiteral("DoAction"), {static_cast<int>(i)});
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    return false;
}

void Atspi::Listen(const QStringList& kinds) {
    for (const QString& kind : kinds) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        call.setArguments({kind});
        bus_.call(call, inProcess_ ? QDBus::BlockWithGui : QDBus::Block, kTimeoutMs);
    }
    for (const QString& interface : {QStringLiteral("org.a11y.atspi.Event.Object"),
                                     QStringLiteral("org.a11y.atspi.Event.Window")}) {
        // The empty service, path and signal name match any sender, object and member, so one slot
        // receives all signals of the interface.
        bus_.connect(QString(), QString(), interface, QString(), this,
                     SLOT(Received(QDBusMessage)));
    }
}

void Atspi::Received(const QDBusMessage& message) {
    Event event;
    // Joins the interface's last part and the signal's name: "org.a11y.atspi.Event.Object" with
    // "StateChanged" gives "Object.StateChanged".
    event.kind = Std(message.interface().section(QLatin1Char('.'), -1) + QLatin1Char('.') +
                     message.member());
    const QVariantList args = message.arguments();
    if (!args.isEmpty()) event.detail = Std(args[0].toString());
    if (args.size() > 1) event.value = args[1].toInt();
    // Sender and path together make a Ref, with which a caller can read the object that sent the
    // event.
    event.bus = message.service();
    event.path = message.path();
    // The list grows until the caller clears it, possibly during a Call in process, so loop over a
    // copy when reading objects on the way.
    events.push_back(event);
}

}  // namespace accesstest
