// Shared set-up of the login window and dialog tests: a fresh current folder with its own key
// file, clean API and language state, the source catalogues, a browser recorder, and the
// windows themselves, destroyed before the state is reset.
#pragma once

#include <gtest/gtest.h>

#include <QtTest/QtTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LoginFormUnit.h"
#include "ModalHook.h"
#include "api/PlenkoAPIUnit.h"
#include "i18n/LocalizedForms.h"
#include "i18n/StringsUnit.h"
#include "platform/Browser.h"
#include "platform/SecretProtection.h"
#include "support/TempDir.h"
#include "worker/TBackgroundWorker.h"

namespace logintest {

inline std::filesystem::path SourceRoot() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

inline QString Q(StringsUnit::TextId id) {
    return QString::fromStdString(StringsUnit::Text(id));
}

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetSecretKeyFileForTesting(dir.File("secret.key"));
        plenko::ResetPlenkoAPIForTesting();
        i18n::TLocalizedForm::ResetForTesting();
        i18n::TLocalizedForm::SetCatalogueFolders({SourceRoot().string()});
        i18n::TLocalizedForm::SetCatalogueName("plenko-notifier");
        platform::SetOpenUrlHook([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }

    void TearDown() override {
        {
            plenko::TransferAbortScope abortTransfers;
            worker::TBackgroundWorker::JoinAllAndDropCompletions();
        }
        // The login window, created first, goes last.
        while (!windows.empty()) windows.pop_back();
        SetModalAnswerForTesting({});
        platform::SetOpenUrlHook({});
        i18n::TLocalizedForm::ResetForTesting();
        plenko::ResetPlenkoAPIForTesting();
    }

    template <typename Window>
    Window* Make() {
        auto window = std::make_unique<Window>();
        Window* raw = window.get();
        windows.push_back(std::move(window));
        return raw;
    }

    testsupport::TempDir dir;
    std::vector<std::string> opened;
    std::vector<std::unique_ptr<QWidget>> windows;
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
