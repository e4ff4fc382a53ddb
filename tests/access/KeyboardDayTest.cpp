// The built program on a private X desktop, as a keyboard-only user with a screen reader meets
// it: every window's accessible tree read from the accessibility bus, in each language, and a
// whole day's use typed with real key presses (xdotool): sign in, every tab and filter, pages,
// an item opened, the menus, sign out, exit.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "access/Atspi.h"
#include "app/AppProcess.h"
#include "strings/Catalogue.h"
#include "support/Standin.h"
#include "support/TempDir.h"

namespace {

using namespace accesstest;
using namespace std::chrono_literals;

constexpr int kPatienceMs = 20000;

struct LanguageCase {
    const char* name;
    const char* locale;  // the desktop's, which a first start speaks
    const char* code;
    bool wholeDay;  // the whole day's use, or the windows' names only
};

void PrintTo(const LanguageCase& c, std::ostream* out) {
    *out << c.name;
}

// Roles a user can act on: each needs a name and an action.
bool Actionable(const Node& node) {
    static const std::set<std::string> roles = {
        "push button",   "check box", "radio button",    "link",           "page tab",
        "toggle button", "menu item", "check menu item", "radio menu item"};
    return roles.count(node.role) != 0 && node.Has("showing");
}

class KeyboardDayTest : public ::testing::TestWithParam<LanguageCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(atspi.Connected()) << "no accessibility bus";
        atspi.Listen({"object:", "window:"});
        const std::string po =
            std::string(PLENKO_LANGUAGES_DIR) + "/" + GetParam().code + "/plenko-notifier.po";
        auto loaded = i18n::Catalogue::Load(po);
        ASSERT_TRUE(loaded) << po;
        catalogue = std::move(*loaded);

        // A browser of our own: xdg-open writes down what it was asked to open.
        const std::filesystem::path bin = sandbox.Root() / "bin";
        std::filesystem::create_directories(bin);
        opened = (sandbox.Root() / "opened.txt").string();
        testsupport::WriteFile((bin / "xdg-open").string(),
                               "#!/bin/sh\necho \"$1\" >> '" + opened + "'\n");
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);

        program = std::make_unique<apptest::AppProcess>(
            sandbox,
            apptest::Start{
                {"--settings-dir", (sandbox.Root() / "settings").string()},
                {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + Env("DISPLAY"),
                 "DBUS_SESSION_BUS_ADDRESS=" + Env("DBUS_SESSION_BUS_ADDRESS"),
                 "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "PATH=" + bin.string() + ":" + Env("PATH"),
                 "LANGUAGE", "LC_ALL", "LC_MESSAGES", std::string("LANG=") + GetParam().locale},
                {}});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (app = atspi.ApplicationOf(program->Pid())).has_value(); }, kPatienceMs))
            << "the program never joined the accessibility bus\n"
            << program->Stderr();
    }

    // What the screen reader saw: after a failure, for the failure message, or always with
    // PLENKO_SHOW_TREE=1 in the environment.
    void ShowOnFailure(const Node& window) {
        if (HasFailure() || Env("PLENKO_SHOW_TREE") == "1") std::cerr << Dump(window);
    }

    static std::string Env(const char* name) {
        const char* value = std::getenv(name);
        return value ? value : "";
    }

    // The catalogue's text for key in the language under test.
    std::string Text(const std::string& key) const {
        const std::string* text = catalogue.Find(key);
        EXPECT_NE(text, nullptr) << key;
        return text ? *text : key;
    }
    std::string Spoken(const std::string& key) const {
        std::string text = Text(key);
        for (const char* mark : {" \u25BC", "\u00D7 "}) {
            const size_t at = text.find(mark);
            if (at != std::string::npos) text.erase(at, std::string(mark).size());
        }
        return text;
    }

    static void Keys(const std::vector<std::string>& keys) {
        QStringList args = {"key", "--delay", "60"};
        for (const std::string& key : keys) args << QString::fromStdString(key);
        ASSERT_EQ(QProcess::execute("xdotool", args), 0) << "xdotool key";
        QTest::qWait(150);
    }
    static void Type(const std::string& text) {
        ASSERT_EQ(
            QProcess::execute("xdotool", {"type", "--delay", "30", QString::fromStdString(text)}),
            0);
        QTest::qWait(150);
    }

    // The program's top-level window whose name begins with title and that is on the screen.
    std::optional<Node> Window(const std::string& title) {
        for (const Ref& window : atspi.Children(*app)) {
            if (atspi.Name(window).rfind(title, 0) != 0) continue;
            Node node = atspi.Tree(window);
            if (node.Has("showing")) return node;
        }
        return std::nullopt;
    }
    Node WaitForWindow(const std::string& title) {
        std::optional<Node> found;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (found = Window(title)).has_value(); }, kPatienceMs))
            << title << " never showed";
        return found.value_or(Node{});
    }
    bool Gone(const std::string& title) {
        return QTest::qWaitFor([&] { return !Window(title); }, kPatienceMs);
    }
    // The main window once no list loads.
    Node Idle() {
        std::optional<Node> main;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                main = Window(AppName());
                return main && !main->Has("busy") && main->role != "dialog";
            },
            kPatienceMs))
            << "the list never finished loading";
        return main.value_or(Node{});
    }
    std::string AppName() const { return Text("stringsunit.rsappname"); }

    static const Node* Named(const Node& root, const std::string& role, const std::string& name) {
        return Find(root, [&](const Node& n) { return n.role == role && n.name == name; });
    }
    static const Node* Focused(const Node& root) {
        return Find(root, [](const Node& n) { return n.Has("focused"); });
    }

    // Every control on the screen that can be acted on has a name and an action.
    static void ExpectNamedAndActionable(const Node& window) {
        for (const Node* node : FindAll(window, Actionable)) {
            EXPECT_FALSE(node->name.empty()) << "a " << node->role << " without a name";
            // A disabled link does nothing and offers nothing.
            EXPECT_EQ(node->actions.empty(), !node->Has("enabled"))
                << node->role << " " << node->name;
        }
    }

    void ExpectLoginNames(const Node& login) {
        ExpectNamedAndActionable(login);
        for (const char* field : {"rsaddressfield", "rsaccountfield"})
            EXPECT_NE(Named(login, "text", Text(std::string("stringsunit.") + field)), nullptr)
                << field;
        EXPECT_NE(Named(login, "text", Text("stringsunit.rspasswordfield")), nullptr);
        EXPECT_NE(Named(login, "push button", Text("tloginform.bitbtnlogin.caption")), nullptr);
        EXPECT_NE(Named(login, "check box", Text("tloginform.checkboxrememberme.caption")),
                  nullptr);
        const Node* language =
            Named(login, "push button", Spoken("tloginform.labelbtnlanguage.caption"));
        ASSERT_NE(language, nullptr);
        EXPECT_EQ(language->actions.front(), "ShowMenu");
        EXPECT_NE(Named(login, "push button", Text("tloginform.labelbtnabout.caption")), nullptr);
    }

    void ExpectMainNames(const Node& main) {
        ExpectNamedAndActionable(main);
        const Node* tabs = Named(main, "page tab list", Text("stringsunit.rstabs"));
        ASSERT_NE(tabs, nullptr);
        const auto pageTabs = FindAll(*tabs, [](const Node& n) { return n.role == "page tab"; });
        ASSERT_EQ(pageTabs.size(), 4u);
        EXPECT_EQ(pageTabs[0]->name, Text("tmainform.labeltab1.caption"));
        EXPECT_EQ(std::count_if(pageTabs.begin(), pageTabs.end(),
                                [](const Node* n) { return n->Has("selected"); }),
                  1);
        const Node* menu = Named(main, "push button", Text("stringsunit.rsmenu"));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->actions.front(), "ShowMenu");
        // The filter bar in view: a group of four choices, one of them checked.
        const auto groups = FindAll(main, [&](const Node& n) {
            return n.role == "panel" && n.Has("showing") && n.name == Text("stringsunit.rsfilters");
        });
        ASSERT_EQ(groups.size(), 1u);
        const auto choices =
            FindAll(*groups[0], [](const Node& n) { return n.role == "radio button"; });
        ASSERT_EQ(choices.size(), 4u);
        EXPECT_EQ(std::count_if(choices.begin(), choices.end(),
                                [](const Node* n) { return n->Has("checked"); }),
                  1);
        // A row reads as number, title and status; the pager's links are links.
        const Node* cell = Find(main, [](const Node& n) {
            return n.role == "cell" && n.Has("showing") && n.name.rfind("#", 0) == 0;
        });
        ASSERT_NE(cell, nullptr);
        EXPECT_GE(std::count(cell->name.begin(), cell->name.end(), ','), 2) << cell->name;
        const Node* next = Named(main, "link", Text("stringsunit.rsnextpage"));
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(next->Has("showing"));
    }

    // A menu that came on the screen since the events were last cleared, with an item named
    // item: menus are no windows of the program's, so a screen reader learns of them by event.
    bool MenuShown(const std::string& item) {
        return QTest::qWaitFor(
            [&] {
                // A copy: reading the tree may run the event loop, which records more.
                const std::vector<Event> seen = atspi.events;
                for (const Event& event : seen) {
                    if (event.kind != "Object.StateChanged" || event.detail != "showing" ||
                        event.value != 1)
                        continue;
                    const Node menu = atspi.Tree({event.bus, event.path});
                    if (menu.role.find("menu") != std::string::npos && menu.Has("showing") &&
                        Named(menu, "menu item", item))
                        return true;
                }
                return false;
            },
            kPatienceMs);
    }

    std::vector<std::string> Opened() const {
        std::vector<std::string> lines;
        std::ifstream in(opened);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    Atspi atspi;
    apptest::Sandbox sandbox;
    testsupport::Standin standin;
    i18n::Catalogue catalogue;
    std::string opened;
    std::unique_ptr<apptest::AppProcess> program;
    std::optional<Ref> app;
};

TEST_P(KeyboardDayTest, WindowsAreNamedAndADayNeedsNoMouse) {
    const LanguageCase& c = GetParam();
    // The login window of a first start; the focus is in the account field.
    Node login = WaitForWindow(AppName());
    ExpectLoginNames(login);
    ShowOnFailure(login);
    const Node* focus = Focused(login);
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->name, Text("stringsunit.rsaccountfield"));

    // The about box from its label: Shift+Tab to the address, the language, then about.
    Keys({"shift+Tab", "shift+Tab", "shift+Tab", "Return"});
    const Node about = WaitForWindow(Text("taboutform.caption"));
    ExpectNamedAndActionable(about);
    ShowOnFailure(about);
    EXPECT_NE(Named(about, "link", Text("taboutform.labelversion2.caption")), nullptr);
    Keys({"Escape"});
    ASSERT_TRUE(Gone(Text("taboutform.caption")));

    if (c.wholeDay) {
        // Switching the language renames the controls: to English and back.
        Keys({"Tab", "space", "Up", "Return"});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto shown = Window("Plenko Desktop Notifier");
                return shown && Named(*shown, "text", "Plenko address");
            },
            kPatienceMs));
        Keys({"space", "Down", "Return"});
        login = WaitForWindow(AppName());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto shown = Window(AppName());
                return shown && Named(*shown, "text", Text("stringsunit.rsaddressfield"));
            },
            kPatienceMs));
        Keys({"Tab"});
    } else {
        Keys({"Tab", "Tab"});
    }

    // Sign in from the address field on.
    Type(standin.BaseUrl());
    Keys({"Tab"});
    Type("demo");
    Keys({"Tab"});
    Type("demo123");
    Keys({"Return"});
    Node main = Idle();
    ExpectMainNames(main);
    ShowOnFailure(main);

    if (c.wholeDay) {
        // Into the tab row, then every tab and every filter in it.
        for (int i = 0; i < 20 && !(Focused(main) && Focused(main)->role == "page tab"); ++i) {
            Keys({"Tab"});
            main = Idle();
        }
        ASSERT_TRUE(Focused(main) && Focused(main)->role == "page tab");
        for (int tab = 0; tab < 4; ++tab) {
            Keys({"Tab"});
            for (int filter = 1; filter < 4; ++filter) {
                Keys({"Right", "space"});
                main = Idle();
                const Node* chosen = Focused(main);
                ASSERT_NE(chosen, nullptr);
                EXPECT_EQ(chosen->role, "radio button");
                EXPECT_TRUE(chosen->Has("checked")) << chosen->name;
            }
            Keys({"shift+Tab", "ctrl+Tab"});
            main = Idle();
            ASSERT_NE(Focused(main), nullptr);
            EXPECT_EQ(Focused(main)->role, "page tab");
        }
        // The tasks assigned to me fill three pages: the next page, then the last.
        Keys({"ctrl+Tab", "Tab", "Right", "space"});
        main = Idle();
        Keys({"Tab", "Tab", "Return"});
        main = Idle();
        EXPECT_NE(
            Find(main, [](const Node& n) { return n.name.find("21 - 40") != std::string::npos; }),
            nullptr);
        Keys({"Tab", "Return"});
        main = Idle();
        EXPECT_NE(
            Find(main, [](const Node& n) { return n.name.find("41 - 45") != std::string::npos; }),
            nullptr);
        const Node* jump = Focused(main);
        ASSERT_NE(jump, nullptr);
        EXPECT_EQ(jump->name, Text("stringsunit.rsfirstpage"));

        // An item opened from the grid, by Return and by the context menu's Ctrl+O.
        Keys({"shift+Tab", "shift+Tab", "Down", "Return"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return Opened().size() == 1; }, kPatienceMs));
        EXPECT_NE(Opened()[0].find("task"), std::string::npos) << Opened()[0];
        atspi.events.clear();
        Keys({"Menu"});
        ASSERT_TRUE(MenuShown(Text("tmainform.menuitemviewobject.caption")));
        Keys({"Escape", "ctrl+o"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return Opened().size() == 2; }, kPatienceMs));
        EXPECT_EQ(Opened()[1], Opened()[0]);  // the same current row

        // The menu icon's menu, then sign out from it (the last item but one).
        atspi.events.clear();
        Keys({"alt+f"});
        ASSERT_TRUE(MenuShown(Text("tmainform.menuitemlogout1.caption")));
        Keys({"Up", "Up", "Return"});
        login = WaitForWindow(AppName());
        ASSERT_NE(Named(login, "push button", Text("tloginform.bitbtnlogin.caption")), nullptr);
        // The fields kept what was typed: Return signs in again.
        Keys({"Return"});
        main = Idle();
    }

    // Closing the main window asks; its default answer, exit without asking again.
    Keys({"alt+F4"});
    const Node ask = WaitForWindow(Text("tcloseconfirmform.caption"));
    ExpectNamedAndActionable(ask);
    ShowOnFailure(ask);
    EXPECT_NE(Named(ask, "radio button", Text("tcloseconfirmform.radiobutton1.caption")), nullptr);
    EXPECT_NE(Named(ask, "check box", Text("tcloseconfirmform.checkbox1.caption")), nullptr);
    Keys({"Return"});
    const auto status = program->WaitForExit(std::chrono::milliseconds(kPatienceMs));
    ASSERT_TRUE(status.has_value()) << "the program did not exit";
    EXPECT_EQ(*status, 0) << program->Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, KeyboardDayTest,
    ::testing::Values(LanguageCase{"SimplifiedChinese", "zh_CN.UTF-8", "zh_cn", true},
                      LanguageCase{"TraditionalChinese", "zh_TW.UTF-8", "zh_tw", false},
                      LanguageCase{"English", "en_US.UTF-8", "en", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
