#include "strings/StringsUnit.h"

#include <array>
#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

namespace StringsUnit {
namespace {

struct Entry {
    const char* identifier;
    const char* defaultText;
};

// Same order as TextId.
constexpr std::array<Entry, kTextCount> kEntries = {{
    {"rsappname", "Plenko桌面提醒工具"},
    {"rsrequireplenkoaddress", "请填写Plenko地址。"},
    {"rsrequireusername", "请填写用户名。"},
    {"rsrequirepassword", "请填写Plenko密码。"},
    {"rsloging", "登录中..."},
    {"rslogin", "登录"},
    {"rsnotreadymessage", "您还没有登录，无法获取数据。"},
    {"rsisbusy", "应用正忙，请稍后再试。"},
    {"rspagerinfoformat", "第 %d - %d 条，共 %d 条"},
    {"rsfirstpage", "首页"},
    {"rsprevpage", "上一页"},
    {"rsnextpage", "下一页"},
    {"rslastpage", "末页"},
    {"rsnodatamessage", "暂时没有数据。"},
    {"rspopwindowtitle", "新的条目: %s [%d]"},
    {"rserrordatareturned", "服务器返回的数据不正确。 请确保拥有权限读取数据。"},
    {"rserrorcannotconnect", "无法连接到服务器。请检查网络。"},
    {"rserrorcannotconnectplenko", "无法获取Plenko配置信息。请检查Plenko地址并确认网络连接畅通。"},
    {"rserrorloginfailed", "登录失败。请检查用户名和密码。"},
    {"rserrorsavesettings", "无法保存设置文件：%s"},
    {"rsopenmainwindow", "打开主窗口"},
    {"rserrorautostart", "无法设置开机启动：%s"},
    {"rserrorcertificate", "服务器证书不受信任：%s"},
    {"rserrorcafile", "无法使用CA证书文件：%s"},
    {"rserrorsettingsfile", "设置文件无法使用，本次运行不保存设置：%s"},
    {"rskeyringlocked",
     "钥匙环已锁定，无法读取保存的密码。请解锁钥匙环后重新读取，或输入密码登录。"},
    {"rsreadkeyring", "重新读取钥匙环"},
    {"rsaddressfield", "Plenko地址"},
    {"rsaccountfield", "用户名"},
    {"rspasswordfield", "密码"},
    {"rsmenu", "菜单"},
    {"rsclose", "关闭"},
    {"rstabs", "列表"},
    {"rsfilters", "筛选"},
    {"rsmessage", "消息"},
    {"rsautologinretry", "无法连接服务器，%d 秒后自动重试登录。"},
    {"rstraycannotconnect", "无法连接服务器，稍后会自动重试。"},
    {"rstraysessionlost", "登录已失效，请重新登录。"},
    {"rstraylistfailed", "无法读取列表：%s"},
    {"rstraylastrefresh", "上次刷新：%s"},
}};

// Worker threads read texts while the window thread may apply a language.
struct Store {
    std::mutex mutex;
    std::array<std::string, kTextCount> current;
    Store() {
        for (int i = 0; i < kTextCount; ++i) current[i] = kEntries[i].defaultText;
    }
};

Store& TheStore() {
    static Store store;
    return store;
}

size_t Index(TextId id) {
    const int i = static_cast<int>(id);
    return (i >= 0 && i < kTextCount) ? static_cast<size_t>(i) : 0;
}

bool Valid(TextId id) {
    const int i = static_cast<int>(id);
    return i >= 0 && i < kTextCount;
}

// One signature per conversion: what the formatter will pull from its arguments. Width and
// precision stars take an argument of their own; positional and malformed conversions keep
// their raw text so they never match a plain default.
constexpr size_t kMaxWidthDigits = 2;

std::vector<std::string> Conversions(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            ++i;
            continue;
        }
        const size_t start = i++;
        if (i < text.size() && text[i] == '%') {
            ++i;
            continue;
        }
        std::string signature;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        if (i < text.size() && text[i] == '$') {
            // Positional arguments: never the same as the defaults' plain conversions.
            out.push_back("$" + text.substr(start));
            return out;
        }
        i = start + 1;
        while (i < text.size() && std::strchr("-+ #0'", text[i]) != nullptr) ++i;
        // A width or precision of three digits or more would let a catalogue make the
        // formatter pad a text to gigabytes; such a conversion matches no default.
        const auto skipDigits = [&] {
            const size_t from = i;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
            if (i - from > kMaxWidthDigits) signature += "#wide";
        };
        if (i < text.size() && text[i] == '*') {
            signature += '*';
            ++i;
        } else {
            skipDigits();
        }
        if (i < text.size() && text[i] == '.') {
            ++i;
            if (i < text.size() && text[i] == '*') {
                signature += '*';
                ++i;
            } else {
                skipDigits();
            }
        }
        while (i < text.size() && std::strchr("hlLqjzt", text[i]) != nullptr)
            signature += text[i++];
        if (i < text.size() && std::strchr("diouxXeEfFgGaAcspn", text[i]) != nullptr) {
            signature += text[i++];
        } else {
            // Incomplete or unknown conversion.
            signature = "?" + text.substr(start, i - start + (i < text.size() ? 1 : 0));
            if (i < text.size()) ++i;
        }
        out.push_back(signature);
    }
    return out;
}

}  // namespace

const char* Identifier(TextId id) {
    return Valid(id) ? kEntries[Index(id)].identifier : "";
}

std::string Key(TextId id) {
    std::string key = std::string("stringsunit.") + Identifier(id);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

const char* DefaultText(TextId id) {
    return Valid(id) ? kEntries[Index(id)].defaultText : "";
}

std::string Text(TextId id) {
    if (!Valid(id)) return std::string();
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.current[Index(id)];
}

bool SetText(TextId id, const std::string& text) {
    if (!Valid(id) || !SamePlaceholders(DefaultText(id), text)) return false;
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.current[Index(id)] = text;
    return true;
}

void ResetTexts() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    for (int i = 0; i < kTextCount; ++i) store.current[i] = kEntries[i].defaultText;
}

bool SamePlaceholders(const std::string& a, const std::string& b) {
    return Conversions(a) == Conversions(b);
}

}  // namespace StringsUnit
