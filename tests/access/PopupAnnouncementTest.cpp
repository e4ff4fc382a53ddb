// The new-items popup as a screen reader meets it: this process shows it on the X desktop and
// reads it back from the accessibility bus. It appears as a notification, which a screen reader
// reads out when it is shown though it never takes the focus: its title, its close button and
// its rows, in the language in use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "access/Atspi.h"
#include "api/PlenkoAPIUnit.h"
#include "i18n/LocalizedForms.h"
#include "strings/StringsUnit.h"
#include "support/CleanWindowState.h"
#include "ui/PopWindowUnit.h"

namespace {

using namespace accesstest;
using StringsUnit::TextId;

constexpr int kPatienceMs = 20000;

plenko::TDataResult NewBugs() {
    plenko::TDataResult result;
    result.Success = true;
    result.Type = plenko::btBug;
    result.Data = std::make_unique<plenko::TListData>();
    result.Data->HasList = true;
    for (const auto& [id, isNew] :
         {std::pair{"7", true}, std::pair{"8", false}, std::pair{"9", true}}) {
        plenko::TListRow row;
        row.Id = id;
        row.Title = std::string("缺陷 ") + id;
        row.New = isNew;
        result.Data->Rows.push_back(row);
    }
    return result;
}

class InProcessPopupTest : public ::testing::Test {
protected:
    testsupport::CleanWindowState clean;
    Atspi atspi{true};
};

TEST_F(InProcessPopupTest, ShowsAsANotificationReadInTheLanguageInUse) {
    ASSERT_TRUE(atspi.Connected());
    ASSERT_EQ(qgetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), "1");
    atspi.Listen({"object:", "window:"});
    plenko::InitPlenkoAPI();
    i18n::TLocalizedForm::SetCatalogueFolders({PLENKO_LANGUAGES_DIR});
    i18n::TLocalizedForm::SetCatalogueName("plenko-notifier");
    TPopWindow pop;
    // Qt joins the bus with its first window on the screen.
    pop.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return atspi.ApplicationOf(QApplication::applicationPid()).has_value(); },
        kPatienceMs))
        << "this process never joined the accessibility bus";
    pop.Dismiss();

    for (const char* code : {"zh_cn", "zh_tw", "en"}) {
        SCOPED_TRACE(code);
        pop.ApplyLanguage(code);
        atspi.events.clear();
        plenko::TDataResult result = NewBugs();
        pop.NewItemsResult = &result;
        pop.show();
        pop.NewItemsResult = nullptr;

        // Announced: the notification's showing, which a screen reader follows.
        std::optional<Node> shown;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // A copy: reading the tree may run the event loop, which records more.
                const std::vector<Event> seen = atspi.events;
                for (const Event& event : seen) {
                    if (event.kind != "Object.StateChanged" || event.detail != "showing" ||
                        event.value != 1)
                        continue;
                    Node node = atspi.Tree({event.bus, event.path});
                    if (node.role == "notification") shown = node;
                }
                return shown.has_value();
            },
            kPatienceMs))
            << "no notification was announced";
        EXPECT_EQ(shown->name, StringsUnit::Format(TextId::rspopwindowtitle, "bugs", 2));
        EXPECT_NE(Find(*shown,
                       [](const Node& n) {
                           return n.role == "push button" &&
                                  n.name == StringsUnit::Text(TextId::rsclose) &&
                                  !n.actions.empty();
                       }),
                  nullptr)
            << Dump(*shown);
        const std::string title = shown->name;
        EXPECT_NE(Find(*shown, [&](const Node& n) { return n.role == "table" && n.name == title; }),
                  nullptr);
        const auto rows = FindAll(
            *shown, [](const Node& n) { return n.role == "cell" && n.name.rfind("#", 0) == 0; });
        std::set<std::string> names;
        for (const Node* row : rows) names.insert(row->name);
        EXPECT_EQ(names, (std::set<std::string>{"#7, 缺陷 7", "#9, 缺陷 9"})) << Dump(*shown);
        if (qgetenv("PLENKO_SHOW_TREE") == "1") std::cerr << Dump(*shown);
        pop.Dismiss();
    }
    EXPECT_EQ(StringsUnit::Text(TextId::rsclose), "Close");
}

}  // namespace
