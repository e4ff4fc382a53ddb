// Every text of the five windows stays readable whatever colour scheme the desktop has: a
// fixed background comes with its fixed text colours, and text that follows the scheme sits on
// a background that follows it too.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <map>
#include <sstream>

#include "ui/AppWindows.h"
#include "ui/login/LoginFixture.h"
#include "ui/widgets/ScreenInfo.h"

using namespace logintest;

namespace {

// A desktop's dark scheme, as KDE's Breeze Dark or GNOME's dark style hand it to Qt.
QPalette DarkPalette() {
    QPalette dark;
    const QColor window(0x2A, 0x2E, 0x32), base(0x1B, 0x1E, 0x20), text(0xFC, 0xFC, 0xFC);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, QColor(0x31, 0x36, 0x3B));
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::Highlight, QColor(0x3D, 0xAE, 0xE9));
        dark.setColor(group, QPalette::HighlightedText, text);
        dark.setColor(group, QPalette::PlaceholderText, QColor(0xA1, 0xA9, 0xB1));
    }
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(0x6E, 0x71, 0x75));
    for (auto role : {QPalette::Window, QPalette::Button})
        dark.setColor(QPalette::Disabled, role, window);
    dark.setColor(QPalette::Disabled, QPalette::Base, base);
    return dark;
}

// WCAG's contrast ratio, 1 (none) to 21 (black on white).
double Luminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// Well below what any of the windows' fixed pairs has, well above text on its own colour.
constexpr double kReadable = 2.5;

// What lies behind a widget that does not fill its own background, as the window draws it
// (a picture, a panel, the window's own fill): the commonest colour of its place with the
// widget itself left out.
QColor Behind(QWidget* widget) {
    if (widget->autoFillBackground()) return widget->palette().color(widget->backgroundRole());
    QWidget* window = widget->window();
    const bool shown = widget->isVisibleTo(window);
    widget->setVisible(false);
    const QImage shot =
        window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
    widget->setVisible(shown);
    std::map<QRgb, int> seen;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) ++seen[shot.pixel(x, y)];
    }
    QRgb commonest = 0;
    int most = 0;
    for (const auto& [colour, count] : seen) {
        if (count > most) commonest = colour, most = count;
    }
    return QColor::fromRgb(commonest);
}

struct Pair {
    std::string what;
    QColor text, background;
};

std::string Name(const QWidget* widget) {
    return widget->window()->objectName().toStdString() + "." + widget->objectName().toStdString();
}

// The text and background of every piece of text the windows draw.
std::vector<Pair> TextsOf(QWidget* window) {
    std::vector<Pair> pairs;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        const QPalette& palette = widget->palette();
        // A disabled text is meant to be faint.
        if (!widget->isEnabled()) continue;
        const QPalette::ColorGroup group = QPalette::Active;
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            pairs.push_back(
                {Name(widget), palette.color(group, label->foregroundRole()), Behind(widget)});
        } else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
            pairs.push_back(
                {Name(widget), palette.color(group, QPalette::WindowText), Behind(widget)});
        } else if (auto* button = qobject_cast<QPushButton*>(widget);
                   button && !button->text().isEmpty()) {
            const QColor fill = button->isFlat() && !button->autoFillBackground()
                                    ? Behind(button)
                                    : palette.color(group, QPalette::Button);
            pairs.push_back({Name(widget), palette.color(group, QPalette::ButtonText), fill});
        } else if (qobject_cast<QLineEdit*>(widget)) {
            pairs.push_back({Name(widget), palette.color(group, QPalette::Text),
                             palette.color(group, QPalette::Base)});
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
            pairs.push_back({Name(widget), palette.color(group, QPalette::Text),
                             memo->viewport()->palette().color(group, QPalette::Base)});
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget);
                   view && !qobject_cast<QHeaderView*>(widget)) {
            const QAbstractItemModel* model = view->model();
            for (int row = 0; model && row < model->rowCount(); ++row) {
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex cell = model->index(row, column);
                    if (cell.data().toString().isEmpty()) continue;
                    const QVariant fore = cell.data(Qt::ForegroundRole);
                    const QVariant back = cell.data(Qt::BackgroundRole);
                    pairs.push_back({Name(widget) + " cell " + std::to_string(row) + "," +
                                         std::to_string(column),
                                     fore.isValid() ? fore.value<QBrush>().color()
                                                    : palette.color(group, QPalette::Text),
                                     back.isValid() ? back.value<QBrush>().color()
                                                    : view->viewport()->palette().color(
                                                          group, QPalette::Base)});
                }
            }
        }
    }
    return pairs;
}

class ColourSchemeTest : public WindowFixture {
protected:
    void TearDown() override {
        windows.reset();
        QApplication::setPalette(QPalette());
        SetPrimaryScreenForTesting(std::nullopt);
        WindowFixture::TearDown();
    }

    // The five windows with some of every kind of text on show: a list with a new item, a
    // message, the popup announcing it.
    void MakeWindows() {
        SetPrimaryScreenForTesting(ScreenGeometry{QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 760)});
        windows = std::make_unique<AppWindows>();
        plenko::User.Url = "http://127.0.0.1:1";
        windows->main.show();
        for (const char* id : {"1", "2"}) {
            plenko::TDataResult result;
            result.Success = true;
            result.Type = plenko::btBug;
            result.IsFirstPage = true;
            result.Data = std::make_unique<plenko::TListData>();
            result.Data->HasList = true;
            for (const char* row : {"1", id}) {
                plenko::TListRow item;
                item.Id = row;
                item.Title = std::string("演示缺陷 ") + row;
                item.Status = "active";
                result.Data->Rows.push_back(item);
            }
            if (std::string(id) == "2") windows->main.setWindowState(Qt::WindowMinimized);
            windows->main.ShowTabData(&result, plenko::btBug);
        }
        windows->main.DisplayMessage("演示消息", "warning");
        // Their pictures are drawn while they are on screen.
        windows->login.show();
        windows->about.show();
    }

    std::unique_ptr<AppWindows> windows;
};

TEST_F(ColourSchemeTest, EveryTextIsReadableInLightAndDarkSchemes) {
    struct Scheme {
        const char* name;
        QPalette palette;
    };
    const std::vector<Scheme> schemes = {{"light", QPalette()}, {"dark", DarkPalette()}};
    for (const Scheme& scheme : schemes) {
        SCOPED_TRACE(scheme.name);
        QApplication::setPalette(scheme.palette);
        MakeWindows();
        ASSERT_TRUE(windows->pop.isVisible()) << "the popup lists the new bug";
        int checked = 0;
        std::ostringstream unreadable;
        for (QWidget* window :
             std::initializer_list<QWidget*>{&windows->login, &windows->main, &windows->pop,
                                             &windows->about, &windows->closeConfirm}) {
            for (const Pair& pair : TextsOf(window)) {
                ++checked;
                const double contrast = Contrast(pair.text, pair.background);
                if (contrast < kReadable)
                    unreadable << pair.what << ": " << pair.text.name().toStdString() << " on "
                               << pair.background.name().toStdString() << " (" << contrast << ")\n";
            }
        }
        EXPECT_GT(checked, 40);
        EXPECT_EQ(unreadable.str(), "");
        windows.reset();
    }
}

}  // namespace

namespace {

// The captions beside the boxes are really painted, dark on the blue panel: a palette can say
// black while the box draws nothing at all.
TEST_F(ColourSchemeTest, LoginCheckBoxCaptionsArePaintedInEveryScheme) {
    for (const QPalette& scheme : {QPalette(), DarkPalette()}) {
        QApplication::setPalette(scheme);
        MakeWindows();
        for (const char* name : {"CheckBoxRememberMe", "CheckBoxAutoSignIn"}) {
            SCOPED_TRACE(name);
            auto* box = windows->login.findChild<QCheckBox*>(name);
            ASSERT_NE(box, nullptr);
            const QImage image = box->grab().toImage();
            // Right of the indicator, where the caption goes.
            const int from = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) + 2;
            int dark = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = from * image.width() / box->width(); x < image.width(); ++x)
                    if (Luminance(image.pixelColor(x, y)) < 0.1) ++dark;
            EXPECT_GT(dark, 20) << "no caption drawn";
        }
        windows.reset();
    }
}

}  // namespace
