#include "ui/PopWindowUnit.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QShowEvent>
#include <QTableWidget>
#include <algorithm>

#include "api/PlenkoAPIUnit.h"
#include "platform/Clock.h"
#include "platform/Trace.h"
#include "strings/StringsUnit.h"
#include "ui/look/Look.h"
#include "ui/look/Pictures.h"
#include "ui/look/Timing.h"
#include "ui/widgets/AccessibleRoles.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/GridRows.h"
#include "ui/widgets/HandlerGuard.h"
#include "ui/widgets/HiddenWindowRelease.h"
#include "ui/widgets/NotifyingTimer.h"
#include "ui/widgets/QtText.h"
#include "ui/widgets/ScreenInfo.h"
#include "ui/widgets/X11WindowState.h"
#include "ui_PopWindowUnit.h"

using plenko::ui::Guard;
using plenko::ui::ToQ;
using StringsUnit::TextId;

namespace {

const QColor kTitle(20, 91, 204);
const QColor kTitleHover(50, 128, 252);
constexpr int64_t kWaitMs = 6000;
constexpr int kFadeStep = 25;
constexpr size_t kMaxRows = 6;

int ScreenBottom() {
    const QRect bounds = PrimaryScreenGeometry().bounds;
    return bounds.y() + bounds.height();
}

Qt::WindowFlags PopFlags() {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    // On X11 a managed window is placed by the manager (no slide) and listed in its task bar.
    if (x11state::OnX11()) flags |= Qt::X11BypassWindowManagerHint;
    return flags;
}

// Staying on top is the window manager's work, and it leaves unmanaged windows alone.
void KeepAbove(QWidget* window) {
    if (window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint)) window->raise();
}

}  // namespace

TPopWindow::TPopWindow()
    : QWidget(nullptr, PopFlags()),
      i18n::TLocalizedForm(this, "TPopWindow"),
      ui(new Ui::TPopWindow) {
    ui->setupUi(this);
    setFixedSize(270, 224);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setLayoutDirection(Qt::LeftToRight);

    look::SetBackground(ui->Panel1, QColor(235, 235, 235));
    look::SetBackground(ui->Panel2, Qt::white);
    ui->Panel1->setFrameShadow(QFrame::Plain);
    ui->Panel2->setFrameShadow(QFrame::Plain);
    look::SetTextColour(ui->Label1, kTitle);
    look::SetPixelFont(ui->Label1, 13, true);
    ui->Label1->setCursor(Qt::PointingHandCursor);
    ui->SpeedButton1->setIcon(PictureIcon(QStringLiteral("close")));
    ui->SpeedButton1->setIconSize(QSize(14, 14));
    // Read out by screen readers when it appears, though it never takes the focus.
    widgets::SetAccessibleRole(this, QAccessible::Notification);
    ui->Label1->SetKind(ClickableLabel::Kind::Link);
    ui->Label1->setFocusPolicy(Qt::NoFocus);

    QTableWidget* grid = ui->StringGridDataList;
    look::ConfigureGrid(grid, {50, 200}, 30, 12);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setCursor(Qt::PointingHandCursor);

    timer1_ = new NotifyingTimer(this);
    timer1_->setObjectName("Timer1");
    timer1_->setInterval(80);
    connect(timer1_, &QTimer::timeout, this, &TPopWindow::Timer1Timer);
    connect(timer1_, &NotifyingTimer::switchedOn, this, &TPopWindow::Timer1StartTimer);
    connect(timer1_, &NotifyingTimer::switchedOff, this, &TPopWindow::Timer1StopTimer);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TPopWindow::SpeedButton1Click);
    connect(ui->Label1, &ClickableLabel::clicked, this, &TPopWindow::Label1lClick);
    connect(ui->Label1, &ClickableLabel::mouseEntered, this, &TPopWindow::Label1MouseEnter);
    connect(ui->Label1, &ClickableLabel::mouseLeft, this, &TPopWindow::Label1MouseLeave);
    connect(grid, &QTableWidget::cellClicked, this, [this] { StringGridDataListClick(); });
    widgets::ReleaseBackingStoreWhileHidden(this);
    FormCreate();
}

// Out of line, where Ui::TPopWindow is complete.
TPopWindow::~TPopWindow() = default;

void TPopWindow::FormCreate() {
    const ScreenGeometry screen = PrimaryScreenGeometry();
    popTop_ = ScreenBottom();
    move(screen.workArea.x() + screen.workArea.width() - width(), popTop_);
}

void TPopWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window system's own show events (after mapping, on un-minimise) are not our show.
    if (event->spontaneous()) return;
    Guard("TPopWindow.FormShow", [this] { FormShow(); });
}

void TPopWindow::FormShow() {
    ShowDataList();
    ui->SpeedButton1->setAccessibleName(ToQ(StringsUnit::Text(TextId::rsclose)));
    const ScreenGeometry screen = PrimaryScreenGeometry();
    popTop_ = ScreenBottom();
    move(screen.workArea.x() + screen.workArea.width() - width(), y());
    timer1_->SetEnabled(true);
    KeepAbove(this);
}

void TPopWindow::ShowDataList() {
    const plenko::TDataResult* result = NewItemsResult;
    if (!result || !result->Success) return;
    ShowRows(NewItemsOf(*result));
}

TPopWindow::Announcement TPopWindow::NewItemsOf(const plenko::TDataResult& result) {
    Announcement announcement;
    const int kind = static_cast<int>(result.Type);
    announcement.kind = plenko::BrowseTypes[static_cast<size_t>(kind < 0 || kind > 3 ? 0 : kind)];
    if (!result.Data) return announcement;
    for (const plenko::TListRow& item : result.Data->Rows) {
        if (!item.New) continue;
        if (announcement.rows.size() == kMaxRows) break;
        announcement.rows.emplace_back("#" + item.Id, item.Title);
    }
    return announcement;
}

void TPopWindow::ShowRows(const Announcement& announcement) {
    shownKind_ = announcement.kind;
    const std::string& listName = plenko::BrowseTypeListNames[shownKind_];
    QTableWidget* grid = ui->StringGridDataList;
    grid->clearContents();
    grid->setRowCount(0);
    int n = 0;
    for (const auto& [idText, title] : announcement.rows) {
        ++n;
        grid->setRowCount(n);
        auto* id = new QTableWidgetItem(ToQ(idText));
        id->setForeground(look::kCellGrey);
        id->setTextAlignment(Qt::AlignCenter);
        grid->setItem(n - 1, 0, id);
        auto* titleItem = new QTableWidgetItem(ToQ(title));
        // Each cell reads as its whole row.
        const QString row = id->text() + QStringLiteral(", ") + titleItem->text();
        id->setData(Qt::AccessibleTextRole, row);
        titleItem->setData(Qt::AccessibleTextRole, row);
        grid->setItem(n - 1, 1, titleItem);
    }
    const QString caption = ToQ(StringsUnit::Format(TextId::rspopwindowtitle, listName.c_str(), n));
    setWindowTitle(caption);
    grid->setAccessibleName(caption);
    ui->Label1->setText(caption);
    ui->Label1->adjustSize();
}

void TPopWindow::Announce(plenko::TDataResult* result) {
    if (!result) return;
    if (isHidden()) {
        NewItemsResult = result;
        show();
        raise();
        NewItemsResult = nullptr;
        plenko::Trace("PopWindow showed.", "`");
        return;
    }
    // The popup on screen keeps its rows; these come after it.
    if (result->Success) Wait(NewItemsOf(*result));
    KeepAbove(this);
}

// A list that already waits takes the newer items first and keeps as many of its own as fit.
void TPopWindow::Wait(Announcement announcement) {
    for (Announcement& waiting : waiting_) {
        if (waiting.kind != announcement.kind) continue;
        for (const auto& row : waiting.rows) {
            if (announcement.rows.size() == kMaxRows) break;
            const bool listed =
                std::any_of(announcement.rows.begin(), announcement.rows.end(),
                            [&](const auto& newer) { return newer.first == row.first; });
            if (!listed) announcement.rows.push_back(row);
        }
        waiting = std::move(announcement);
        return;
    }
    waiting_.push_back(std::move(announcement));
}

std::vector<plenko::BrowseType> TPopWindow::WaitingKinds() const {
    std::vector<plenko::BrowseType> kinds;
    for (const Announcement& waiting : waiting_) kinds.push_back(waiting.kind);
    return kinds;
}

void TPopWindow::ShowNext() {
    Guard("TPopWindow.ShowNext", [this] {
        if (waiting_.empty() || !isHidden()) return;
        const Announcement next = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
        ShowRows(next);
        // A fresh showing: full opacity and its own six seconds, whatever the hidden one's timer
        // was doing.
        timer1_->stop();
        show();
        raise();
        plenko::Trace("PopWindow showed.", "`");
    });
}

void TPopWindow::Timer1Timer() {
    Guard("Timer1Timer", [this] {
        const QRect work = PrimaryScreenGeometry().workArea;
        const int finalTop = work.y() + work.height() - height();
        if (finalTop < popTop_) {
            popTop_ = std::max(finalTop, popTop_ - height() / 10);
            move(x(), popTop_);
            // At a fractional scale logical pixels fall between the screen's: the right edge,
            // and at the end the bottom edge, go exactly on the work area's.
            x11state::AlignToWorkAreaCorner(this, popTop_ == finalTop);
            KeepAbove(this);
            ShowTitleHovered();
            lastStepTime_ = platform::MonotonicNow();
            return;
        }
        if (timing::ElapsedMs(lastStepTime_, platform::MonotonicNow()) > kWaitMs) {
            SetOpacity(std::max(0, opacity_ - kFadeStep));
        }
        if (opacity_ == 0) timer1_->SetEnabled(false);
    });
}

void TPopWindow::Timer1StartTimer() {
    lastStepTime_ = platform::MonotonicNow();
    SetOpacity(255);
}

void TPopWindow::Timer1StopTimer() {
    HideWindow();
}

void TPopWindow::SetOpacity(int opacity) {
    opacity_ = opacity;
    // Wayland has no window opacity for clients: the fade then only times the hide.
    static const bool translucent = QGuiApplication::platformName() != "wayland";
    if (translucent) setWindowOpacity(opacity / 255.0);
}

void TPopWindow::HideWindow() {
    popTop_ = ScreenBottom();
    move(x(), popTop_);
    // Closing this window only hides it; hide() directly so that it never counts as the
    // application's last window being closed.
    hide();
    ShowTitleHovered();
    plenko::Trace("PopWindow hided and close.", "");
    // After the handler that hid it (the timer's switch-off among them) has returned.
    if (!waiting_.empty())
        QMetaObject::invokeMethod(this, &TPopWindow::ShowNext, Qt::QueuedConnection);
}

void TPopWindow::Dismiss() {
    waiting_.clear();
    timer1_->stop();
    HideWindow();
}

void TPopWindow::closeEvent(QCloseEvent* event) {
    Dismiss();
    event->accept();  // a plain hide; the window lives until the program ends
}

// Rows and the title act for the signed-in user; after a sign-out they would reuse a dead
// session or bring back a main window nobody is signed in to.
bool TPopWindow::MainWindowSignedIn() const {
    return mainWindow_.signedIn && mainWindow_.signedIn();
}

void TPopWindow::SpeedButton1Click() {
    HideWindow();
}

void TPopWindow::Label1lClick() {
    Guard("Label1lClick", [this] {
        if (!MainWindowSignedIn() || !mainWindow_.open) return;
        // The main window's own restore: it also cancels a hide to the tray still pending.
        mainWindow_.open();
        HideWindow();
    });
}

// A window that moves under a resting pointer learns at most that the pointer entered it: the
// title is hovered where the pointer really is.
void TPopWindow::ShowTitleHovered() {
    QLabel* title = ui->Label1;
    const bool over =
        isVisible() && title->rect().contains(title->mapFromGlobal(QCursor::pos(screen())));
    look::SetTextColour(title, over ? kTitleHover : kTitle);
}

void TPopWindow::Label1MouseEnter() {
    look::SetTextColour(ui->Label1, kTitleHover);
}
void TPopWindow::Label1MouseLeave() {
    look::SetTextColour(ui->Label1, kTitle);
}

void TPopWindow::StringGridDataListClick() {
    Guard("StringGridDataListClick", [this] {
        QTableWidget* grid = ui->StringGridDataList;
        if (!MainWindowSignedIn()) return;
        const std::string text = gridrows::FirstCellOfSelection(grid).value_or(std::string());
        if (text.empty()) return;
        plenko::Trace(">>> row count", std::to_string(grid->rowCount()));
        plenko::Trace(">>> row SELECT", text);
        plenko::ViewObject(shownKind_, text);
    });
}
