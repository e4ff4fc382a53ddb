// The login window at a start whose keyring stays locked (an automatic or fingerprint login, or
// an unlock prompt nobody answers): a real gnome-keyring on the suite's private bus.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include <nlohmann/json.hpp>

#include "api/PlenkoAPIUnit.h"
#include "keyring/GnomeKeyring.h"
#include "keyring/QtSecretKeyring.h"
#include "platform/SecretProtection.h"
#include "strings/StringsUnit.h"
#include "support/CleanWindowState.h"
#include "support/Standin.h"
#include "support/TempDir.h"
#include "ui/LoginFormUnit.h"
#include "worker/TBackgroundWorker.h"

namespace {

using keyringtest::GnomeKeyring;
using plenko::User;
using StringsUnit::TextId;

class LockedKeyringLoginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { daemon = new GnomeKeyring; }
    static void TearDownTestSuite() {
        delete daemon;
        daemon = nullptr;
    }
    LockedKeyringLoginTest() { platform::SetSecretKeyFileForTesting(dir.File("secret.key")); }
    ~LockedKeyringLoginTest() override {
        plenko::TransferAbortScope abortTransfers;
        worker::TBackgroundWorker::JoinAllAndDropCompletions();
    }

    std::string StoredDigest() const {
        return nlohmann::json::parse(
            testsupport::ReadFile(dir.File("config.json")))["User"]["PassMd5"];
    }
    // Sign-in requests the stand-in has seen.
    size_t SignIns() const {
        size_t count = 0;
        for (const std::string& line : standin.RequestLog())
            if (line.find("password=") != std::string::npos) ++count;
        return count;
    }

    testsupport::CleanWindowState clean;
    testsupport::TempDir dir;
    testsupport::Standin standin;
    keyring::KeyringInstallation installation;
    static GnomeKeyring* daemon;
};

GnomeKeyring* LockedKeyringLoginTest::daemon = nullptr;

TEST_F(LockedKeyringLoginTest, SendsNothingKeepsTheReferenceAndSignsInOnceTheLinkReadsIt) {
    // A remembered, automatic sign-in whose digest the keyring holds.
    plenko::InitPlenkoAPI();
    User.Url = standin.BaseUrl();
    User.Account = "demo";
    User.PassMd5 = plenko::Md5Hex("demo123");
    User.RememberMe = true;
    User.AutoSignIn = true;
    User.Lang = "zh_cn";
    std::string error;
    ASSERT_TRUE(plenko::SaveUserConfig(&error)) << error;
    const std::string reference = StoredDigest();
    ASSERT_TRUE(platform::IsKeyringReference(reference)) << reference;
    plenko::ResetPlenkoAPIForTesting();
    daemon->Lock();

    for (const bool unlockFirst : {false, true}) {
        SCOPED_TRACE(unlockFirst ? "second start, unlocked by the link" : "first start");
        TLoginForm login;
        QWidget mainWindow;
        login.SetMainWindow(&mainWindow);
        login.show();
        auto* memo = login.findChild<QPlainTextEdit*>("MemoMessager");
        auto* link = login.findChild<QLabel*>("LabelReadKeyring");
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(memo->isVisible());
        EXPECT_EQ(memo->toPlainText().toStdString(), StringsUnit::Text(TextId::rskeyringlocked));
        EXPECT_TRUE(link->isVisible());
        EXPECT_EQ(link->text().toStdString(), StringsUnit::Text(TextId::rsreadkeyring));
        EXPECT_FALSE(login.SignInRunning());
        EXPECT_EQ(login.findChild<QLineEdit*>("EditUsername")->text(), "demo");

        // Read again while still locked: still nothing, and nothing sent.
        QTest::mouseClick(link, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([link] { return link->isEnabled(); }, 15000));
        EXPECT_TRUE(link->isVisible());
        QTest::qWait(300);
        EXPECT_EQ(SignIns(), 0u);

        if (unlockFirst) {
            daemon->Unlock();  // as the user does in the desktop's unlock prompt
            QTest::mouseClick(link, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return mainWindow.isVisible(); }, 15000))
                << memo->toPlainText().toStdString();
            EXPECT_EQ(SignIns(), 1u);
            EXPECT_FALSE(link->isVisible());
        }
        login.close();  // the save at exit
        // Never "PassMd5": "": the entry stays found by the next start.
        EXPECT_EQ(StoredDigest(), reference);
        plenko::ResetPlenkoAPIForTesting();
    }
    EXPECT_EQ(daemon->LoginItemCount(), 1);
    platform::ForgetSecret(reference);
}

}  // namespace
