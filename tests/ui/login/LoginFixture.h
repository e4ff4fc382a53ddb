// Shared set-up of the login window and dialog tests: a fresh current folder with its own key
// file, a clean state, the source catalogues, a browser recorder, and the windows themselves,
// destroyed before the state is reset.
#pragma once

#include <gtest/gtest.h>

#include <QtTest/QtTest>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/PlenkoAPIUnit.h"
#include "i18n/LocalizedForms.h"
#include "platform/Browser.h"
#include "platform/SecretProtection.h"
#include "strings/StringsUnit.h"
#include "support/BrowserRecorder.h"
#include "support/CleanWindowState.h"
#include "support/SourceRoot.h"
#include "support/TempDir.h"
#include "support/VersionText.h"
#include "ui/LoginFormUnit.h"
#include "ui/widgets/ModalHook.h"
#include "worker/TBackgroundWorker.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace logintest {

inline QString Q(StringsUnit::TextId id) {
    return QString::fromStdString(StringsUnit::Text(id));
}

// The first `parts` numbers of the program's version, "2.3" for two.
inline QString Version(int parts) {
    return QString::fromStdString(testsupport::VersionText(parts));
}

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetSecretKeyFileForTesting(dir.File("secret.key"));
        i18n::TLocalizedForm::SetCatalogueFolders({testsupport::SourceRoot().string()});
        i18n::TLocalizedForm::SetCatalogueName("plenko-notifier");
        testsupport::RecordOpenedUrls(opened);
    }

    void TearDown() override {
        {
            plenko::TransferAbortScope abortTransfers;
            worker::TBackgroundWorker::JoinAllAndDropCompletions();
        }
        // The login window, created first, goes last.
        while (!windows.empty()) windows.pop_back();
    }

    template <typename Window>
    Window* Make() {
        auto window = std::make_unique<Window>();
        Window* raw = window.get();
        windows.push_back(std::move(window));
        return raw;
    }

    testsupport::CleanWindowState clean;
    testsupport::TempDir dir;
    std::vector<std::string> opened;
    std::vector<std::unique_ptr<QWidget>> windows;
};

// Real input: the window system activates a window, and keys go to whatever has the focus in
// the active window (the QWindow overloads), never to a widget of the test's choosing.
inline bool Activate(QWidget* window) {
    window->windowHandle()->requestActivate();
    return QTest::qWaitForWindowActive(window);
}

inline void TypeKeys(QWidget* window, const std::string& ascii) {
    for (char key : ascii) QTest::keyClick(window->windowHandle(), key);
}

inline void PressTab(QWidget* window, bool backwards = false) {
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab,
                    backwards ? Qt::ShiftModifier : Qt::NoModifier);
}

inline void ClickAt(QWidget* widget) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window, widget->rect().center()));
}

inline QString FocusName() {
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("<none>");
}

// Why each watched widget last gained the focus.
class FocusReasons : public QObject {
public:
    void Watch(QWidget* widget) { widget->installEventFilter(this); }
    std::optional<Qt::FocusReason> LastIn(const QObject* widget) const {
        const auto found = reasons_.find(widget);
        if (found == reasons_.end()) return std::nullopt;
        return found->second;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            reasons_[watched] = static_cast<QFocusEvent*>(event)->reason();
        return false;
    }

private:
    std::map<const QObject*, Qt::FocusReason> reasons_;
};

// The settings file as a remembered sign-in leaves it, with the digest in its legacy plain
// 32-hex-digit form.
inline void WriteSavedSignIn(const std::string& url, const std::string& account,
                             const std::string& password, bool autoSignIn,
                             const std::string& lang) {
    plenko::Json user = {{"Account", account},
                         {"Url", url},
                         {"PassMd5", plenko::Md5Hex(password)},
                         {"Role", ""},
                         {"AutoSignIn", autoSignIn},
                         {"Lang", lang}};
    plenko::Json file = {{"User", user}, {"LastLoginTime", 46000.5}, {"CloseOption", -1}};
    testsupport::WriteFile("config.json", file.dump(2));
}

}  // namespace logintest
