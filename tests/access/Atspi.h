// A screen reader's view of a program: its accessible tree and its events on the desktop's
// accessibility bus (AT-SPI over D-Bus), read through a connection of our own. Calls block, or
// keep this process's event loop running meanwhile when the program read is this process.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace accesstest {

// An accessible object: the bus name of its program and its object path.
struct Ref {
    QString bus;
    QString path;
};

struct Node {
    Ref ref;
    std::string role;  // AT-SPI's role name: "push button", "page tab", "frame" ...
    std::string name;
    std::string description;
    std::set<std::string> states;  // "focusable", "checked", "showing" ...
    std::vector<std::string> actions;
    std::vector<Node> children;

    bool Has(const std::string& state) const { return states.count(state) != 0; }
};

// Depth first, this node included.
const Node* Find(const Node& root, const std::function<bool(const Node&)>& match);
std::vector<const Node*> FindAll(const Node& root, const std::function<bool(const Node&)>& match);
// The tree as text, one node a line, for failure messages.
std::string Dump(const Node& node, int depth = 0);

struct Event {
    std::string kind;    // "Object.StateChanged", "Window.Create" ...
    std::string detail;  // "showing", "focused" ...
    int value = 0;
    QString bus;
    QString path;
};

class Atspi : public QObject {
    Q_OBJECT
public:
    // inProcess: the program read is this very process, which must go on answering.
    explicit Atspi(bool inProcess = false);

    bool Connected() const { return connected_; }
    // The program of a process on the bus, once it has registered.
    std::optional<Ref> ApplicationOf(qint64 pid);

    Node Tree(const Ref& ref, int depth = 64);
    std::vector<Ref> Children(const Ref& ref);
    std::string Name(const Ref& ref);
    bool DoAction(const Ref& ref, const std::string& action);

    // Asks the programs to send these events ("object:", "window:") and records them.
    void Listen(const QStringList& kinds);
    std::vector<Event> events;

private slots:
    void Received(const QDBusMessage& message);

private:
    QDBusMessage Call(const Ref& ref, const QString& interface, const QString& method,
                      const QVariantList& args = {});

    QDBusConnection bus_{QStringLiteral("none")};
    bool connected_ = false;
    bool inProcess_;
};

}  // namespace accesstest
