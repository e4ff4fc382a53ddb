// Shared set-up of the main window and popup tests: a fresh folder, fake clocks, a recorder
// for opened web addresses, a fixed screen, and the five-window wiring of the app (the login
// window is a plain widget here), and pointer input through the window system.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "api/PlenkoAPIUnit.h"
#include "api/WebAddresses.h"
#include "i18n/LocalizedForms.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "strings/StringsUnit.h"
#include "support/BrowserRecorder.h"
#include "support/CleanWindowState.h"
#include "support/SourceRoot.h"
#include "support/TempDir.h"
#include "ui/MainFormUnit.h"
#include "ui/PopWindowUnit.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/ModalHook.h"
#include "ui/widgets/ScreenInfo.h"

namespace mainformtest {

constexpr double kStart = 46000.5;  // a day count in 2025, noon

// The pointer as the window system delivers it. On the offscreen platform a cursor move
// becomes the window's enter or leave and a mouse move, as on a desktop, so widgets get their
// enter and leave; clicks go to the window at a point and reach whatever widget lies there,
// so a covered or misplaced widget misses them.
inline QPoint InWindow(const QWidget* widget, QPoint at) {
    return widget->window()->mapFromGlobal(widget->mapToGlobal(at));
}
inline void MovePointerTo(QWidget* widget, QPoint at) {
    QCursor::setPos(widget->mapToGlobal(at));
    QApplication::processEvents();
}
inline void ClickAt(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    MovePointerTo(widget, at);
    QTest::mouseClick(widget->window()->windowHandle(), button, {}, InWindow(widget, at));
}
inline void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
    ClickAt(widget, widget->rect().center(), button);
}

// The source tree's catalogues, as the installed program finds them beside itself.
inline void UseSourceCatalogues() {
    i18n::TLocalizedForm::SetCatalogueFolders({testsupport::SourceRoot().string()});
    i18n::TLocalizedForm::SetCatalogueName("plenko-notifier");
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        plenko::InitPlenkoAPI();
        // Loads the window starts by itself fail at once instead of reaching out.
        plenko::User.Url = "http://127.0.0.1:1";
        now = kStart;
        wallShift = 0;
        platform::SetMonotonicClockForTesting([this] { return now; });
        platform::SetClockForTesting([this] { return now + wallShift; });
        testsupport::RecordOpenedUrls(opened);
        SetPrimaryScreenForTesting(ScreenGeometry{QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 760)});
        TMainForm::SetSystemTrayAvailableForTesting(true);
        login = std::make_unique<QWidget>();
        main = std::make_unique<TMainForm>();
        pop = std::make_unique<TPopWindow>();
        main->SetLoginWindow(login.get());
        main->SetPopWindow(pop.get());
    }

    void TearDown() override {
        pop.reset();
        main.reset();
        login.reset();
        TMainForm::SetSystemTrayAvailableForTesting(std::nullopt);
        SetPrimaryScreenForTesting(std::nullopt);
    }

    template <typename T>
    T* Find(const char* name) const {
        T* found = main->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    ClickableLabel* Label(const char* name) const { return Find<ClickableLabel>(name); }

    // Time passes: both clocks move on.
    void Advance(double seconds) { now += seconds * platform::kSecond; }
    // The wall clock alone is set (by hand, by time sync, at the change of summer time).
    void StepWallClock(double seconds) { wallShift += seconds * platform::kSecond; }

    static std::string Cell(const QTableView* grid, int row, int column) {
        const QModelIndex cell = grid->model()->index(row, column);
        return cell.isValid() ? cell.data().toString().toStdString() : std::string("<none>");
    }

    testsupport::CleanWindowState clean;
    testsupport::TempDir dir;
    double now = kStart;  // the monotonic clock; the wall clock is now + wallShift
    double wallShift = 0;
    std::vector<std::string> opened;
    std::unique_ptr<QWidget> login;
    std::unique_ptr<TMainForm> main;
    std::unique_ptr<TPopWindow> pop;
};

inline plenko::PageRecord Page(int32_t id, int32_t pages, int32_t perPage, int32_t total) {
    plenko::PageRecord record;
    record.Status = "ok";
    record.PageID = id;
    record.PageTotal = pages;
    record.RecPerPage = perPage;
    record.RecTotal = total;
    return record;
}

// The rows the worker reads from a data object for tab, through the client's own reader (its
// pager memory, which a running load may be writing, left alone). An item's "new": true stands for
// the main window's mark.
inline std::unique_ptr<plenko::TListData> ReadData(plenko::BrowseType tab, plenko::Json data) {
    plenko::TDataResult read;
    read.Type = tab;
    data["pager"] = plenko::Json::object();
    plenko::ReadListRows(data.dump(), read, plenko::PageRecord{});
    const plenko::Json* items = plenko::ReadArray(data, plenko::BrowseTypeListNames[tab]);
    for (size_t i = 0; items && read.Data && i < read.Data->Rows.size(); ++i)
        read.Data->Rows[i].New = plenko::ReadBool((*items)[i], "new", false);
    return std::move(read.Data);
}

// A successful first-page result for tab with the given items and pager.
inline std::unique_ptr<plenko::TDataResult> MakeResult(plenko::BrowseType tab, plenko::Json items,
                                                       plenko::PageRecord pager = {},
                                                       bool firstPage = true) {
    auto result = std::make_unique<plenko::TDataResult>();
    result->Success = true;
    result->Type = tab;
    result->IsFirstPage = firstPage;
    const auto count = static_cast<int32_t>(items.size());
    result->Data =
        ReadData(tab, plenko::Json{{plenko::BrowseTypeListNames[tab], std::move(items)}});
    if (pager.RecTotal == 0 && pager.PageID == 0) pager = Page(1, 1, 20, count);
    result->Pager = pager;
    return result;
}

// Items {"id": "<id>", "name": "item <id>"} for each id.
inline plenko::Json Items(const std::vector<int>& ids) {
    plenko::Json items = plenko::Json::array();
    for (int id : ids) {
        items.push_back({{"id", std::to_string(id)}, {"name", "item " + std::to_string(id)}});
    }
    return items;
}

}  // namespace mainformtest
