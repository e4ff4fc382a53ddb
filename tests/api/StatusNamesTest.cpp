/*
 * Checks how a status code becomes a word for the user and how ViewObject turns an item id into a
 * page address. GetStatusName takes its language from the global User, and ViewObject builds on
 * User.Url and ServerConfig, so the tests set these before each call. A hook takes the place of
 * the browser, recording the addresses or deciding what ViewObject returns.
 */
#include <gtest/gtest.h>

#include "api/ApiTestFixture.h"

namespace {

using plenko::btBug;
using plenko::btStory;
using plenko::btTask;
using plenko::btTodo;

class StatusNamesTest : public apitest::ApiTest {};

TEST_F(StatusNamesTest, WordsFollowTheLanguage) {
    struct Case {
        plenko::BrowseType type;
        std::string status;
        std::string lang;
        std::string word;
    };
    const std::vector<Case> cases = {
        {btTask, "pause", "en", "Paused"},
        {btTask, "pause", "zh_tw", "已暫停"},
        {btTask, "pause", "zh_cn", "已暂停"},
        {btTask, "pause", "", "已暂停"},
        {btTask, "pause", "EN", "已暂停"},  // language codes are compared exactly
        {btTask, "pause", "fr", "已暂停"},
        {btTodo, "wait", "en", "Wait"},
        {btTodo, "doing", "zh_tw", "進行中"},
        {btBug, "resolved", "zh_tw", "已解決"},
        {btBug, "active", "zh_tw", "激活"},
        {btStory, "changed", "zh_tw", "已变更"},
        {btStory, "changed", "en", "Changed"},
        {btTask, "cancel", "en", "Cancel"},
        {btTodo, "closed", "en", "closed"},  // no such row for todos
        {btTodo, "closed", "zh_cn", "closed"},
        {btBug, "Active", "en", "Active"},  // codes are compared with their case
        {btBug, "Active", "zh_cn", "Active"},
        {btStory, "", "zh_cn", ""},
        {btBug, "wait", "en", "wait"},
    };
    for (const Case& c : cases) {
        plenko::User.Lang = c.lang;
        EXPECT_EQ(plenko::GetStatusName(c.type, c.status), c.word)
            << c.status << " in \"" << c.lang << "\" for type " << c.type;
    }
}

TEST_F(StatusNamesTest, ViewObjectOpensTheItemPageInTheSession) {
    std::vector<std::string> opened;
    // Records the address instead of opening it, and reports success to ViewObject.
    platform::SetOpenUrlHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    plenko::User.Url = "http://plenko.example";
    struct Case {
        std::string requestType;
        plenko::BrowseType type;
        std::string id;
        std::string url;
    };
    const std::string q = "http://plenko.example/index.php?";
    const std::string p = "http://plenko.example/";
    const std::vector<Case> cases = {
        {"GET", btTask, "12", q + "m=task&f=view&taskID=12&t=html&sid=S1"},
        {"GET", btTask, "#12", q + "m=task&f=view&taskID=12&t=html&sid=S1"},
        {"GET", btTodo, "#7", q + "m=my&f=todo&type=today&t=html&sid=S1#todo-7"},
        {"PATH_INFO", btTask, "12", p + "task-view-12.html?sid=S1"},
        {"PATH_INFO", btStory, "#12", p + "story-view-12.html?sid=S1"},
        {"PATH_INFO", btTodo, "7", p + "my-todo-today.html?sid=S1#todo-7"},
    };
    for (const Case& c : cases) {
        // requestType selects the address style, and sessionName and sessionID become the "sid=S1"
        // parameter.
        plenko::ServerConfig = plenko::Json{
            {"requestType", c.requestType}, {"sessionName", "sid"}, {"sessionID", "S1"}};
        // Drops the previous row's address, so the comparison below also proves that exactly one
        // page was opened.
        opened.clear();
        EXPECT_TRUE(plenko::ViewObject(c.type, c.id)) << c.id;
        EXPECT_EQ(opened, std::vector<std::string>{c.url}) << c.requestType << " " << c.id;
    }
}

TEST_F(StatusNamesTest, ViewObjectOpensNothingForAMalformedId) {
    std::vector<std::string> opened;
    platform::SetOpenUrlHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    plenko::User.Url = "http://plenko.example";
    plenko::ServerConfig = plenko::Json{{"requestType", "GET"}};
    // 64 digits followed by the three UTF-8 bytes of an ellipsis.
    const std::string cut = std::string(64, '7') + "\xE2\x80\xA6";  // as a long id is shown
    for (const plenko::BrowseType type : {btTodo, btTask}) {
        // These fail by a second "#", by length, or by a character that isn't a digit.
        // "7&f=delete" would otherwise add a parameter of its own to the address.
        for (const std::string& id :
             {std::string("##5"), std::string("#") + std::string(65, '7'), cut, "#" + cut,
              std::string("1 2"), std::string("7&f=delete"), std::string("x#todo-8")}) {
            EXPECT_FALSE(plenko::ViewObject(type, id)) << id;
        }
    }
    EXPECT_TRUE(opened.empty());
    // The limit is 64 characters after the "#" is dropped: this id passes, while "#" with 65
    // digits was refused above.
    EXPECT_TRUE(plenko::ViewObject(btTask, "#" + std::string(64, '7')));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(StatusNamesTest, ViewObjectReportsWhatTheBrowserHookSays) {
    // Without a session name or id in the configuration a page can still be opened, so the results
    // below depend on the hook, the id and the type.
    plenko::ServerConfig = plenko::Json{{"requestType", "GET"}};
    EXPECT_FALSE(plenko::ViewObject(btTask, "1"));  // no hook installed
    platform::SetOpenUrlHook([](const std::string&) { return false; });
    EXPECT_FALSE(plenko::ViewObject(btTask, "1"));
    platform::SetOpenUrlHook([](const std::string&) { return true; });
    // An empty id is not treated as malformed.
    EXPECT_TRUE(plenko::ViewObject(btTask, ""));
    // 9 is none of the four types, so the answer is false although the hook would return true.
    EXPECT_FALSE(plenko::ViewObject(static_cast<plenko::BrowseType>(9), "1"));
}

}  // namespace
