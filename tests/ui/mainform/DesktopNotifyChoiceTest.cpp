// The "桌面通知" item in both menus: where its first check comes from, and what choosing it
// leaves in the settings file.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>

#include <QPlainTextEdit>
#include <filesystem>
#include <iostream>

#include "api/Settings.h"
#include "platform/AtomicFile.h"
#include "ui/mainform/MainWindowFixture.h"

using namespace mainformtest;

namespace {

class DesktopNotifyChoiceTest : public MainWindowTest {
protected:
    static std::vector<QAction*> Items(TMainForm& window) {
        return {window.findChild<QAction*>("MenuItemDesktopNotify"),
                window.findChild<QAction*>("MenuItemDesktopNotify1")};
    }
};

TEST_F(DesktopNotifyChoiceTest, FirstCheckIsTheFilesChoiceElseOnOnlyWithoutATray) {
    struct Case {
        const char* file;  // nullptr: no settings file
        bool tray;
        bool checked;
    };
    const std::vector<Case> cases = {
        {nullptr, true, false},
        {nullptr, false, true},
        {R"({"Notify": {"Desktop": true}})", true, true},
        {R"({"Notify": {"Desktop": false}})", false, false},
        {R"({"Notify": {"Desktop": "yes"}})", true, false},  // no boolean: the default
        {R"({"Notify": true})", false, true},
        {"{ not json", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        std::filesystem::remove("config.json");
        if (c.file) testsupport::WriteFile("config.json", c.file);
        TMainForm::SetSystemTrayAvailableForTesting(c.tray);
        TMainForm window;
        for (QAction* item : Items(window)) {
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->isCheckable());
            EXPECT_EQ(item->isChecked(), c.checked) << item->objectName().toStdString();
        }
        EXPECT_EQ(window.Announcements().DesktopNotificationsChosen(), c.checked);
    }
}

TEST_F(DesktopNotifyChoiceTest, WithoutASavedChoiceTheDefaultFollowsTheTray) {
    // Started at login before the panel: no tray yet.
    TMainForm::SetSystemTrayAvailableForTesting(false);
    TMainForm window;
    EXPECT_TRUE(window.Announcements().DesktopNotificationsChosen());
    TMainForm::SetSystemTrayAvailableForTesting(true);
    EXPECT_FALSE(window.Announcements().DesktopNotificationsChosen());
    // The menu shows the choice as it is when it opens.
    QAction* item = Items(window)[0];
    EXPECT_TRUE(item->isChecked());
    auto* menu = window.findChild<QMenu*>("PopupMenuMain");
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(10, 10));
    EXPECT_FALSE(item->isChecked());
    menu->hide();
}

TEST_F(DesktopNotifyChoiceTest, ChoosingInEitherMenuChecksBothAndKeepsTheFilesOtherMembers) {
    testsupport::WriteFile("config.json",
                           R"({"User": {"Account": "demo"}, "CloseOption": 2, "Later": {"x": 1}})");
    TMainForm window;
    const std::vector<QAction*> items = Items(window);
    struct Step {
        QAction* clicked;
        bool chosen;
    };
    for (const Step& step : {Step{items[1], true}, Step{items[0], false}, Step{items[0], true}}) {
        SCOPED_TRACE(step.clicked->objectName().toStdString());
        step.clicked->trigger();
        for (QAction* item : items) EXPECT_EQ(item->isChecked(), step.chosen);
        EXPECT_EQ(plenko::ReadSettingFlag("/Notify/Desktop"), step.chosen);
    }
    EXPECT_EQ(plenko::ReadSettingText("/User/Account", ""), "demo");
    EXPECT_THAT(testsupport::ReadFile("config.json"), testing::HasSubstr("\"x\": 1"));

    // The sign-in's own save keeps it, as it keeps every member it does not know.
    plenko::User.RememberMe = true;
    std::string error;
    ASSERT_TRUE(plenko::SaveUserConfig(&error)) << error;
    EXPECT_EQ(plenko::ReadSettingFlag("/Notify/Desktop"), true);
}

// A choice that the file did not take is gone after a restart: the items go back to what is
// saved and the message panel says why.
std::string PanelText(const TMainForm& window) {
    const auto* panel = window.findChild<QPlainTextEdit*>("MemoMessager");
    return panel != nullptr && panel->isVisible() ? panel->toPlainText().toStdString() : "";
}

TEST_F(DesktopNotifyChoiceTest, FileThatIsNoSettingsFileIsLeftAloneAndTheTickGoesBack) {
    testsupport::WriteFile("config.json", "{ not json");
    TMainForm window;
    window.show();
    QAction* item = Items(window)[0];
    const bool before = item->isChecked();
    item->trigger();
    for (QAction* each : Items(window)) EXPECT_EQ(each->isChecked(), before);
    EXPECT_EQ(window.Announcements().DesktopNotificationsChosen(), before);
    EXPECT_THAT(PanelText(window), testing::StartsWith("无法保存设置文件："));
    EXPECT_THAT(PanelText(window), testing::HasSubstr("not a settings file"));
    EXPECT_EQ(testsupport::ReadFile("config.json"), "{ not json");
}

// A small tmpfs of the test's own, filled up: the disk is full for real. Without the right to
// mount one (not root), the save helper's injected fault stands in, and the test says so.
class FullDisk {
public:
    explicit FullDisk(const std::filesystem::path& folder) : folder_(folder) {
        std::filesystem::create_directories(folder);
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
        std::cout << (mounted_ ? "full disk: a filled 64 KiB tmpfs\n"
                               : "full disk: the save helper's injected fault (cannot mount)\n");
    }
    ~FullDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Takes every free byte.
    void Fill() {
        if (!mounted_) {
            platform::SetWriteFaultForTesting([](const std::string&) {
                return std::string("injected: No space left on device");
            });
            return;
        }
        const int fd = ::open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::write(fd, block.data(), 1);  // the last partial block
        ::close(fd);
    }
    void Free() {
        platform::SetWriteFaultForTesting(nullptr);
        std::filesystem::remove(folder_ / "filler");
    }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

TEST_F(DesktopNotifyChoiceTest, ChoiceThatCannotBeSavedOnAFullDiskGoesBackAndIsSaid) {
    FullDisk disk(dir.Path() / "full");
    const std::string file = (dir.Path() / "full" / "config.json").string();
    const std::string saved = R"({"Notify": {"Desktop": false}, "Kept": 1})";
    testsupport::WriteFile(file, saved);
    plenko::SetSettingsFile(file);
    disk.Fill();
    {
        TMainForm window;
        window.show();
        const std::vector<QAction*> items = Items(window);
        ASSERT_FALSE(items[0]->isChecked());
        items[1]->trigger();
        for (QAction* item : items) EXPECT_FALSE(item->isChecked());
        EXPECT_FALSE(window.Announcements().DesktopNotificationsChosen());
        EXPECT_THAT(PanelText(window), testing::StartsWith("无法保存设置文件："));
        EXPECT_THAT(PanelText(window), testing::HasSubstr("No space left on device"));
        EXPECT_EQ(testsupport::ReadFile(file), saved);

        // Room again: the next choice is saved and holds.
        disk.Free();
        items[0]->trigger();
        for (QAction* item : items) EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(plenko::ReadSettingFlag("/Notify/Desktop"), true);
    }
    plenko::SetSettingsFile("");
}

TEST_F(DesktopNotifyChoiceTest, ItemsAndTrayHintFollowTheLanguage) {
    UseSourceCatalogues();
    main->Announcements().Count(plenko::btBug, 2);
    struct Case {
        const char* code;
        const char* caption;
        const char* appName;
    };
    const std::vector<Case> cases = {
        {"en", "Desktop notifications", "Plenko Desktop Notifier"},
        {"zh_tw", "桌面通知", "Plenko桌面提醒工具"},
        {"zh_cn", "桌面通知", "Plenko桌面提醒工具"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        main->ApplyLanguage(c.code);
        for (QAction* item : Items(*main)) EXPECT_EQ(item->text().toStdString(), c.caption);
        // The counts stay, after the name in the new language.
        const QString bugs = Find<QLabel>("LabelTab3")->text();
        EXPECT_EQ(main->findChild<QSystemTrayIcon*>("TrayIconMain")->toolTip(),
                  QString::fromUtf8(c.appName) + "\n127.0.0.1:1\n" + bugs + ": 2");
    }
}

}  // namespace
