// A grid cell's tool tip, raised by the pointer resting on the cell, shows a title or status
// from the server as it is: "<b>" stays on screen as typed, and an "<img>" loads nothing.
#include <QImage>
#include <QLabel>
#include <QTableView>
#include <QToolTip>

#include "ui/mainform/MainWindowFixture.h"

using namespace mainformtest;
using plenko::Json;

namespace {

// The tool tip on screen, once the pointer has rested long enough.
QLabel* ShownToolTip() {
    QLabel* shown = nullptr;
    (void)QTest::qWaitFor(
        [&shown] {
            for (QWidget* widget : QApplication::allWidgets()) {
                if (widget->objectName() == "qtooltip_label" && widget->isVisible())
                    shown = qobject_cast<QLabel*>(widget);
            }
            return shown != nullptr;
        },
        5000);
    return shown;
}

TEST_F(MainWindowTest, GridToolTipsShowServerTextAsItIs) {
    const std::string picture = dir.File("tall.png");
    QImage tall(40, 400, QImage::Format_RGB32);
    tall.fill(Qt::red);
    ASSERT_TRUE(tall.save(QString::fromStdString(picture)));
    const std::string image = "<img src=\"" + picture + "\">";

    auto result = MakeResult(plenko::btTask, Json::array({
                                                 {{"id", "1"}, {"name", "<b>x</b>"}},
                                                 {{"id", "2"}, {"name", image}},
                                                 {{"id", "3"}, {"name", "t"}, {"status", image}},
                                             }));
    main->ShowTabData(result.get(), plenko::btTask);
    main->show();
    // Qt raises tool tips in the active window only.
    main->windowHandle()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    // The first show's load fails (there is no server); its message would cover the grid.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !main->IsLoading(); }, 10000));
    main->ChangeTab(plenko::btTask, Label("LabelTab2"));
    main->HideMessage();
    QTableView* grid = main->Grid(plenko::btTask);

    struct Case {
        int row, column;
        std::string text;
    };
    for (const Case& c : {Case{0, 1, "<b>x</b>"}, Case{1, 1, image}, Case{2, 2, image}}) {
        SCOPED_TRACE(c.text);
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
        MovePointerTo(main.get(), QPoint(0, 0));
        const QRect cell = grid->visualRect(grid->model()->index(c.row, c.column));
        MovePointerTo(grid->viewport(), cell.center());
        QLabel* tip = ShownToolTip();
        ASSERT_NE(tip, nullptr);
        const QFontMetrics metrics(tip->font());
        EXPECT_GE(tip->width(), metrics.horizontalAdvance(QString::fromStdString(c.text)));
        EXPECT_LT(tip->height(), 3 * metrics.height()) << "a picture was loaded";
    }
    QToolTip::hideText();
}

}  // namespace
