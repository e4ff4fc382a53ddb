// Texts from the settings file and from catalogues are drawn as the characters they hold: a
// hostile "<b>" stays on screen as typed, and an "<img>" loads nothing.
#include <QImage>
#include <QLabel>

#include "ui/CloseConfirmFormUnit.h"
#include "ui/login/LoginFixture.h"

using namespace logintest;

namespace {

// The label lays out text as one line of its characters: as wide as they are, never as tall as
// a picture.
void ExpectDrawnAsItIs(const QLabel* label, const QString& text) {
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), text);
    const QFontMetrics metrics(label->font());
    const QSize drawn = label->sizeHint();
    EXPECT_GE(drawn.width(), metrics.horizontalAdvance(text)) << label->objectName().toStdString();
    EXPECT_LT(drawn.height(), 3 * metrics.height()) << label->objectName().toStdString();
}

class PlainTextTest : public WindowFixture {
protected:
    // A picture far taller than any line, which rich text would show at its size.
    QString TallPicture() {
        const std::string path = dir.File("tall.png");
        QImage picture(40, 400, QImage::Format_RGB32);
        picture.fill(Qt::red);
        EXPECT_TRUE(picture.save(QString::fromStdString(path)));
        return QString::fromStdString(path);
    }
};

TEST_F(PlainTextTest, SiteLabelShowsTheSettingAsItIs) {
    const QString picture = "<img src=\"" + TallPicture() + "\">";
    for (const QString& site : {QStringLiteral("<b>x</b>"), picture}) {
        testsupport::WriteFile("config.json",
                               plenko::Json{{"Links", {{"Website", site.toStdString()}}}}.dump());
        auto* login = Make<TLoginForm>();
        login->show();
        ExpectDrawnAsItIs(login->findChild<QLabel*>("LabelResult1"), site);
        windows.pop_back();
    }
}

TEST_F(PlainTextTest, CatalogueCaptionsShowAsTheyAre) {
    const QString picture = "<img src=\"" + TallPicture() + "\">";
    QString quoted = picture;
    quoted.replace('"', "\\\"");
    std::filesystem::create_directory("fr");
    testsupport::WriteFile("fr/plenko-notifier.po",
                           "msgctxt \"tloginform.labelbtnabout.caption\"\n"
                           "msgid \"关于\"\nmsgstr \"<b>x</b>\"\n\n"
                           "msgctxt \"tcloseconfirmform.label1.caption\"\n"
                           "msgid \"x\"\nmsgstr \"" +
                               quoted.toStdString() + "\"\n");
    i18n::TLocalizedForm::SetCatalogueFolders({dir.Path().string()});
    auto* login = Make<TLoginForm>();
    login->SetMainWindow(Make<QWidget>());
    auto* confirm = Make<TCloseConfirmForm>();
    login->show();
    login->ApplyLanguage("fr");
    ExpectDrawnAsItIs(login->findChild<QLabel*>("LabelBtnAbout"), "<b>x</b>");
    ExpectDrawnAsItIs(confirm->findChild<QLabel*>("Label1"), picture);
}

}  // namespace
