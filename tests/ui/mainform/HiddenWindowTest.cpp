// A hidden main window (in the tray, or signed out) gives back its backing store, and comes back
// as the same native window, drawn whole.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QTest>

#include "ui/mainform/MainWindowFixture.h"

using namespace mainformtest;

namespace {

TEST_F(MainWindowTest, HiddenWindowGivesBackItsBackingStore) {
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    QApplication::processEvents();
    const WId native = main->winId();
    ASSERT_NE(main->backingStore(), nullptr);
    EXPECT_EQ(main->backingStore()->size(), main->size());

    main->hide();
    QApplication::processEvents();
    EXPECT_TRUE(main->backingStore()->size().isEmpty());

    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    QApplication::processEvents();
    EXPECT_EQ(main->backingStore()->size(), main->size());
    EXPECT_EQ(main->winId(), native);
}

}  // namespace
