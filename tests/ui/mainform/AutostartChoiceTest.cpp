// The "开机启动" item in both menus: choosing it writes or removes the autostart entry, and its
// check follows the entry on disk, also when the desktop's settings removed it meanwhile.
#include <gmock/gmock.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <cstdlib>
#include <filesystem>

#include "platform/Autostart.h"
#include "ui/mainform/MainWindowFixture.h"

using namespace mainformtest;

namespace {

// Triggers the two autostart items of a main window and compares their check marks with the entry
// file on disk. SetUp points XDG_CONFIG_HOME into the test's own folder, so writing and removing
// entries leaves the autostart folder of whoever runs the tests alone. EntryFile and ThisProgram
// both build on dir, so a test looks at the same entry that the window handles. The tests either
// click an item and read the file, or change the file behind the window's back and open the menu
// again.
class AutostartChoiceTest : public MainWindowTest {
protected:
    void SetUp() override {
        // Must come before the base SetUp: a window made under the real config folder could start
        // out checked on a machine that autostarts the program.
        setenv("XDG_CONFIG_HOME", dir.File("xdg-config").c_str(), 1);
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        // The window goes first, while the variable still names the test's folder; then the next
        // test starts without the stale path.
        MainWindowTest::TearDown();
        unsetenv("XDG_CONFIG_HOME");
    }
    // The tray menu's item first, the navigation menu's second. A missing item gives nullptr,
    // which only the first test asserts on.
    std::vector<QAction*> Items() const {
        return {main->findChild<QAction*>("MenuItemAutostart"),
                main->findChild<QAction*>("MenuItemAutostart1")};
    }
    // The entry of the folder that holds the test's settings file.
    std::string EntryFile() const { return platform::AutostartFile(dir.Path().string()); }
    // The command the window itself would write, so an entry made from it counts as the window's
    // own and checks the items.
    platform::AutostartCommand ThisProgram() const {
        return {QCoreApplication::applicationFilePath().toStdString(), dir.Path().string()};
    }
    std::string Message() const {
        return main->findChild<QPlainTextEdit*>("MemoMessager")->toPlainText().toStdString();
    }
};

TEST_F(AutostartChoiceTest, ChoosingInEitherMenuWritesOrRemovesTheEntryAndChecksBoth) {
    const std::vector<QAction*> items = Items();
    for (QAction* item : items) {
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isCheckable());
        EXPECT_FALSE(item->isChecked());
    }
    struct Step {
        QAction* clicked;
        bool on;
    };
    // trigger() flips a checkable action, so each step expects the opposite of the state before
    // it: on, off, on. The second step switches off through one menu what the other switched on,
    // and the last leaves an entry to read below.
    for (const Step& step : {Step{items[0], true}, Step{items[1], false}, Step{items[1], true}}) {
        SCOPED_TRACE(step.clicked->objectName().toStdString());
        step.clicked->trigger();
        EXPECT_EQ(std::filesystem::exists(EntryFile()), step.on);
        for (QAction* item : items) EXPECT_EQ(item->isChecked(), step.on);
    }
    // It starts this program with the folder of the settings file in use, into the tray.
    const std::string entry = testsupport::ReadFile(EntryFile());
    EXPECT_THAT(entry, testing::HasSubstr(
                           "Exec=\"" + QCoreApplication::applicationFilePath().toStdString() +
                           "\" --settings-dir \"" + dir.Path().string() + "\" --minimized\n"));
}

TEST_F(AutostartChoiceTest, CheckFollowsTheEntryWhenAMenuOpens) {
    const platform::AutostartCommand command = ThisProgram();
    ASSERT_EQ(platform::SetAutostart(true, command), "");
    // Each pass starts with a valid entry on disk, which is why the loop body ends by writing it
    // again.
    for (QAction* item : Items()) {
        QMenu* menu = nullptr;
        // An action lists every object it was added to, so the cast picks out the menu.
        for (QObject* holder : item->associatedObjects())
            if (auto* found = qobject_cast<QMenu*>(holder)) menu = found;
        ASSERT_NE(menu, nullptr) << item->objectName().toStdString();
        // popup() returns at once, unlike exec(), so the check can be read while the menu is open.
        menu->popup(QPoint(10, 10));
        EXPECT_TRUE(item->isChecked());
        menu->hide();

        std::filesystem::remove(EntryFile());
        menu->popup(QPoint(10, 10));
        EXPECT_FALSE(item->isChecked()) << "removed outside the program";
        menu->hide();

        // Left behind by a removed program: it starts nothing.
        ASSERT_EQ(platform::SetAutostart(
                      true, {dir.File("removed/plenko-notifier"), command.settingsDir}),
                  "");
        menu->popup(QPoint(10, 10));
        EXPECT_FALSE(item->isChecked()) << "its program is gone";
        menu->hide();
        ASSERT_EQ(platform::SetAutostart(true, command), "");
    }
}

TEST_F(AutostartChoiceTest, EntryThatCannotBeWrittenIsReportedAndLeftUnchecked) {
    // No folder can be made below a plain file, not even by root, whom permission bits would not
    // stop.
    testsupport::WriteFile(dir.File("xdg-config"), "a file where the folder should be");
    Items()[0]->trigger();
    // The click had already flipped the item, so an unchecked one shows that the window put it
    // back.
    for (QAction* item : Items()) EXPECT_FALSE(item->isChecked());
    EXPECT_THAT(Message(), testing::StartsWith("无法设置开机启动："));
    EXPECT_THAT(Message(), testing::HasSubstr("autostart"));
}

TEST_F(AutostartChoiceTest, ItemsFollowTheLanguage) {
    UseSourceCatalogues();
    for (const auto& [code, caption] : std::vector<std::pair<const char*, const char*>>{
             {"en", "Start at login"}, {"zh_tw", "開機啟動"}, {"zh_cn", "开机启动"}}) {
        main->ApplyLanguage(code);
        for (QAction* item : Items()) EXPECT_EQ(item->text().toStdString(), caption) << code;
    }
}

}  // namespace
