/*
 * Checks the table of the program's texts: its identifiers, catalogue keys and defaults, and how
 * texts are replaced, formatted and read from several threads. `SetText` changes state shared by
 * the process, `Text` and `Format` read the current text, and `ResetTexts` brings the defaults
 * back. A replacement is taken only if its placeholders match those of the default, because
 * callers of `Format` go on passing the same arguments. The full table is written out, so a change
 * to a text, its identifier or its position has to be made here too.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "strings/StringsUnit.h"
#include "support/CleanState.h"

namespace {

using StringsUnit::DefaultText;
using StringsUnit::Format;
using StringsUnit::Identifier;
using StringsUnit::Key;
using StringsUnit::kTextCount;
using StringsUnit::ResetTexts;
using StringsUnit::SetText;
using StringsUnit::Text;
using StringsUnit::TextId;

// The member is built before each test body and destroyed after it, so its set-up and clean-up
// surround every test that uses this fixture.
class StringsUnitTest : public ::testing::Test {
protected:
    testsupport::CleanState clean;
};

TEST_F(StringsUnitTest, IdentifiersKeysAndDefaults) {
    std::set<std::string> keys;
    // Relies on the ids being numbered from 0 without gaps, so that each index can be cast to an
    // id.
    for (int i = 0; i < kTextCount; ++i) {
        const auto id = static_cast<TextId>(i);
        EXPECT_STRNE(Identifier(id), "") << i;
        EXPECT_STRNE(DefaultText(id), "") << i;
        // Holds only while no replacement is in force, so this also shows that the test starts
        // from the defaults.
        EXPECT_EQ(Text(id), DefaultText(id)) << i;
        keys.insert(Key(id));
    }
    // A set drops duplicates, so an equal size means that no two ids share a key.
    EXPECT_EQ(keys.size(), static_cast<size_t>(kTextCount));

    // Written as a plain number on purpose: adding or removing a text has to change this line and
    // the table below.
    EXPECT_EQ(kTextCount, 40);
    EXPECT_STREQ(Identifier(TextId::rserrorcannotconnectplenko), "rserrorcannotconnectplenko");
    EXPECT_EQ(Key(TextId::rsappname), "stringsunit.rsappname");
    EXPECT_EQ(Key(TextId::rserrorloginfailed), "stringsunit.rserrorloginfailed");

    // Every text in table order: the identifiers are the catalogues' keys.
    struct Case {
        TextId id;
        const char* identifier;
        const char* text;
    };
    const std::vector<Case> cases = {
        {TextId::rsappname, "rsappname", "Plenko桌面提醒工具"},
        {TextId::rsrequireplenkoaddress, "rsrequireplenkoaddress", "请填写Plenko地址。"},
        {TextId::rsrequireusername, "rsrequireusername", "请填写用户名。"},
        {TextId::rsrequirepassword, "rsrequirepassword", "请填写Plenko密码。"},
        {TextId::rsloging, "rsloging", "登录中..."},
        {TextId::rslogin, "rslogin", "登录"},
        {TextId::rsnotreadymessage, "rsnotreadymessage", "您还没有登录，无法获取数据。"},
        {TextId::rsisbusy, "rsisbusy", "应用正忙，请稍后再试。"},
        {TextId::rspagerinfoformat, "rspagerinfoformat", "第 %d - %d 条，共 %d 条"},
        {TextId::rsfirstpage, "rsfirstpage", "首页"},
        {TextId::rsprevpage, "rsprevpage", "上一页"},
        {TextId::rsnextpage, "rsnextpage", "下一页"},
        {TextId::rslastpage, "rslastpage", "末页"},
        {TextId::rsnodatamessage, "rsnodatamessage", "暂时没有数据。"},
        {TextId::rspopwindowtitle, "rspopwindowtitle", "新的条目: %s [%d]"},
        {TextId::rserrordatareturned, "rserrordatareturned",
         "服务器返回的数据不正确。 请确保拥有权限读取数据。"},
        {TextId::rserrorcannotconnect, "rserrorcannotconnect", "无法连接到服务器。请检查网络。"},
        {TextId::rserrorcannotconnectplenko, "rserrorcannotconnectplenko",
         "无法获取Plenko配置信息。请检查Plenko地址并确认网络连接畅通。"},
        {TextId::rserrorloginfailed, "rserrorloginfailed", "登录失败。请检查用户名和密码。"},
        {TextId::rserrorsavesettings, "rserrorsavesettings", "无法保存设置文件：%s"},
        {TextId::rsopenmainwindow, "rsopenmainwindow", "打开主窗口"},
        {TextId::rserrorautostart, "rserrorautostart", "无法设置开机启动：%s"},
        {TextId::rserrorcertificate, "rserrorcertificate", "服务器证书不受信任：%s"},
        {TextId::rserrorcafile, "rserrorcafile", "无法使用CA证书文件：%s"},
        {TextId::rserrorsettingsfile, "rserrorsettingsfile",
         "设置文件无法使用，本次运行不保存设置：%s"},
        {TextId::rskeyringlocked, "rskeyringlocked",
         "钥匙环已锁定，无法读取保存的密码。请解锁钥匙环后重新读取，或输入密码登录。"},
        {TextId::rsreadkeyring, "rsreadkeyring", "重新读取钥匙环"},
        {TextId::rsaddressfield, "rsaddressfield", "Plenko地址"},
        {TextId::rsaccountfield, "rsaccountfield", "用户名"},
        {TextId::rspasswordfield, "rspasswordfield", "密码"},
        {TextId::rsmenu, "rsmenu", "菜单"},
        {TextId::rsclose, "rsclose", "关闭"},
        {TextId::rstabs, "rstabs", "列表"},
        {TextId::rsfilters, "rsfilters", "筛选"},
        {TextId::rsmessage, "rsmessage", "消息"},
        {TextId::rsautologinretry, "rsautologinretry", "无法连接服务器，%d 秒后自动重试登录。"},
        {TextId::rstraycannotconnect, "rstraycannotconnect", "无法连接服务器，稍后会自动重试。"},
        {TextId::rstraysessionlost, "rstraysessionlost", "登录已失效，请重新登录。"},
        {TextId::rstraylistfailed, "rstraylistfailed", "无法读取列表：%s"},
        {TextId::rstraylastrefresh, "rstraylastrefresh", "上次刷新：%s"},
    };
    // Stops before the loop if a row is missing or left over, since the rows are matched to ids by
    // position.
    ASSERT_EQ(cases.size(), static_cast<size_t>(kTextCount));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The id must equal the row's index, which catches an id that was moved, left out or
        // listed twice.
        EXPECT_EQ(static_cast<size_t>(c.id), i) << c.identifier;
        EXPECT_STREQ(Identifier(c.id), c.identifier);
        EXPECT_EQ(Key(c.id), std::string("stringsunit.") + c.identifier);
        EXPECT_STREQ(DefaultText(c.id), c.text) << c.identifier;
    }
}

// The two marks are spelt as bytes because full-width and plain punctuation are easily confused on
// screen, and an editor or input method could swap them unnoticed.
TEST_F(StringsUnitTest, PunctuationBytes) {
    const std::string fullWidthComma = "\xEF\xBC\x8C";   // U+FF0C
    const std::string ideographicStop = "\xE3\x80\x82";  // U+3002
    EXPECT_NE(std::string(DefaultText(TextId::rsisbusy)).find(fullWidthComma), std::string::npos);
    EXPECT_EQ(std::string(DefaultText(TextId::rsisbusy)).find(','), std::string::npos);
    // The comma is followed directly by the next word, with no space between.
    EXPECT_NE(std::string(DefaultText(TextId::rsnotreadymessage)).find(fullWidthComma + "无法"),
              std::string::npos);
    // Positions count bytes, not characters: the four characters before the stop take three bytes
    // each in UTF-8, and 4 x 3 is 12.
    EXPECT_EQ(std::string(DefaultText(TextId::rserrorloginfailed)).find(ideographicStop), 12u);
    EXPECT_NE(std::string(DefaultText(TextId::rspopwindowtitle)).find(": %s"), std::string::npos);
    // This text does have an ordinary space after the stop, unlike usual Chinese typesetting, and
    // it must be kept.
    EXPECT_NE(std::string(DefaultText(TextId::rserrordatareturned)).find(ideographicStop + " "),
              std::string::npos);
    const std::string loging = DefaultText(TextId::rsloging);
    // Three plain dots, not the single ellipsis character, whose last three bytes would differ.
    EXPECT_EQ(loging.substr(loging.size() - 3), "...");
}

TEST_F(StringsUnitTest, FormatFillsPlaceholdersInOrder) {
    // The figures of the last page of 45 items at 20 a page: two full pages end at 40, so the
    // third runs from 41 to 45.
    EXPECT_EQ(Format(TextId::rspagerinfoformat, 41, 45, 45), "第 41 - 45 条，共 45 条");
    EXPECT_EQ(Format(TextId::rspagerinfoformat, 1, 20, 45), "第 1 - 20 条，共 45 条");
    // Mixes a string and a number, which must be passed in the order in which the placeholders
    // stand.
    EXPECT_EQ(Format(TextId::rspopwindowtitle, "bugs", 3), "新的条目: bugs [3]");
    EXPECT_EQ(Format(TextId::rserrorsavesettings, "disk full"), "无法保存设置文件：disk full");
}

TEST_F(StringsUnitTest, SetTextTakesOnlyMatchingPlaceholders) {
    struct Case {
        TextId id;
        std::string text;
        bool accepted;
    };
    // The types and their order must match the default, while `%%` is no placeholder and may be
    // added freely. Flags and small widths pass: 99 is accepted, 100 is not. Under printf rules
    // `%*d` takes an extra argument, `%ld` expects another size and `%n` writes to memory, so
    // these are refused. Numbered placeholders such as `%3$d` are refused although their count is
    // right, and so is a single `%` at the end.
    const std::vector<Case> cases = {
        {TextId::rsappname, "Plenko Desktop Notifier", true},
        {TextId::rsappname, "100%% Plenko", true},
        {TextId::rsappname, "Plenko %s", false},
        {TextId::rspagerinfoformat, "%d - %d of %d", true},
        {TextId::rspagerinfoformat, "%3d - %-3d of %d", true},
        {TextId::rspagerinfoformat, "%d - %d of %d (100%%)", true},
        {TextId::rspagerinfoformat, "%d - %d", false},
        {TextId::rspagerinfoformat, "%d - %d of %d %d", false},
        {TextId::rspagerinfoformat, "%d - %s of %d", false},
        {TextId::rspagerinfoformat, "%d - %ld of %d", false},
        {TextId::rspagerinfoformat, "%d - %*d of %d", false},
        {TextId::rspagerinfoformat, "%d - %d of %d %", false},
        {TextId::rspagerinfoformat, "%3$d - %2$d of %1$d", false},
        // Widths that would pad the text to gigabytes.
        {TextId::rspagerinfoformat, "%999999999d - %d of %d", false},
        {TextId::rspagerinfoformat, "%d - %.900000000d of %d", false},
        {TextId::rspopwindowtitle, "New items: %99s [%d]", true},
        {TextId::rspopwindowtitle, "New items: %100s [%d]", false},
        {TextId::rspopwindowtitle, "New items: %s [%d]", true},
        {TextId::rspopwindowtitle, "[%d] %s", false},
        {TextId::rserrorsavesettings, "Cannot save the settings file: %s", true},
        {TextId::rserrorsavesettings, "Cannot save the settings file: %n", false},
    };
    for (const auto& c : cases) {
        // Without this, a refused text would be compared with whatever an earlier case had set,
        // not with the default.
        ResetTexts();
        EXPECT_EQ(SetText(c.id, c.text), c.accepted) << c.text;
        // The text is returned as it was given, so "100%% Plenko" keeps both percent signs here.
        EXPECT_EQ(Text(c.id), c.accepted ? c.text : std::string(DefaultText(c.id))) << c.text;
    }
}

TEST_F(StringsUnitTest, ReadsFollowTheLatestTextAndResetRestoresDefaults) {
    ASSERT_TRUE(SetText(TextId::rspopwindowtitle, "New items: %s [%d]"));
    EXPECT_EQ(Format(TextId::rspopwindowtitle, "bugs", 3), "New items: bugs [3]");
    // Replacing one text leaves the others alone.
    EXPECT_EQ(Text(TextId::rsappname), DefaultText(TextId::rsappname));
    ResetTexts();
    EXPECT_EQ(Text(TextId::rspopwindowtitle), DefaultText(TextId::rspopwindowtitle));
}

// A writer switches one text between two values while this thread reads it. A read may return
// either value, but never a mixture of both. The two differ in length and in bytes, so a torn read
// would match neither.
TEST_F(StringsUnitTest, ReadersOnOtherThreadsSeeWholeTexts) {
    const std::string english = "Signing in...";
    std::thread writer([&] {
        // Even rounds set the default and odd ones the English text. The last round is 1999, so
        // the English text is in force once the writer has ended.
        for (int i = 0; i < 2000; ++i)
            SetText(TextId::rsloging, i % 2 ? english : std::string(DefaultText(TextId::rsloging)));
    });
    for (int i = 0; i < 2000; ++i) {
        // Kept in a local string, so both comparisons and the failure message look at the same
        // reading.
        const std::string text = Text(TextId::rsloging);
        ASSERT_TRUE(text == english || text == DefaultText(TextId::rsloging)) << text;
    }
    // The writer uses `english` by reference, so it has to finish before the test returns.
    writer.join();
}

}  // namespace
