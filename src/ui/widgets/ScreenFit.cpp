#include "ui/widgets/ScreenFit.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/widgets/ScreenInfo.h"
#include "ui/widgets/X11WindowState.h"

namespace widgets {
namespace {

// The frame the window manager last drew: the best guess for a window it has not framed yet.
QMargins& LastFrame() {
    static QMargins frame;
    return frame;
}

QMargins FrameOf(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    QMargins frame = handle ? handle->frameMargins() : QMargins();
    if (!frame.isNull()) {
        LastFrame() = frame;
    } else if (!window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        frame = LastFrame();
    }
    // At a fractional scale the frame's logical size is rounded: one pixel to spare keeps the
    // real frame inside.
    const qreal ratio = window->devicePixelRatioF();
    if (!frame.isNull() && ratio != std::floor(ratio)) frame += QMargins(1, 1, 1, 1);
    return frame;
}

int FitSpan(int place, int& size, int before, int after, int minimum, int areaStart, int areaSize) {
    if (size + before + after > areaSize) size = std::max(minimum, areaSize - before - after);
    const int outer = size + before + after;
    if (outer >= areaSize) return areaStart;
    return std::clamp(place, areaStart, areaStart + areaSize - outer);
}

}  // namespace

Fitted FitInside(QPoint place, QSize size, QMargins frame, QSize minimum, const QRect& area) {
    int width = size.width();
    int height = size.height();
    const int x = FitSpan(place.x(), width, frame.left(), frame.right(), minimum.width(), area.x(),
                          area.width());
    const int y = FitSpan(place.y(), height, frame.top(), frame.bottom(), minimum.height(),
                          area.y(), area.height());
    return {QPoint(x, y), QSize(width, height)};
}

namespace {

// On X11 the server's word on where the frame is: Qt's logical place of a framed window can
// be off by pixels at a fractional scale. Moves it (and shrinks it) by whole logical pixels until
// the real frame is inside.
void CorrectOnServer(QWidget* window) {
    const std::optional<QRect> frame = x11state::NativeFrame(window);
    const std::optional<QRect> work = x11state::NativeWorkArea(window);
    if (!frame || !work) return;
    const qreal ratio = window->devicePixelRatioF();
    const auto logical = [ratio](int native) {
        const int whole = static_cast<int>(std::ceil(std::abs(native) / ratio - 1e-9));
        return native < 0 ? -whole : whole;
    };
    const QRect own = window->geometry();
    const QSize minimum = window->minimumSize();
    const QSize size(
        std::max(minimum.width(),
                 own.width() - logical(std::max(0, frame->width() - work->width()))),
        std::max(minimum.height(),
                 own.height() - logical(std::max(0, frame->height() - work->height()))));
    const int width = frame->width() - qRound((own.width() - size.width()) * ratio);
    const int height = frame->height() - qRound((own.height() - size.height()) * ratio);
    const auto shift = [](int start, int length, int areaStart, int areaLength) {
        int by = std::min(0, areaStart + areaLength - (start + length));
        if (start + by < areaStart) by = areaStart - start;
        return by;
    };
    const QRect wanted(own.x() + logical(shift(frame->x(), width, work->x(), work->width())),
                       own.y() + logical(shift(frame->y(), height, work->y(), work->height())),
                       size.width(), size.height());
    if (wanted != own) window->setGeometry(wanted);
}

// Placed by its own geometry, without the frame: Qt's idea of where the frame is lags behind
// the window manager's just when the frame appears. showing: even unchanged, since a place given
// with move() asks the manager to put the frame's corner there, which Qt's geometry follows
// wrongly at fractional scales.
void Fit(QWidget* window, bool showing) {
    if (!window || !window->isWindow()) return;
    const QMargins frame = FrameOf(window);
    const QPoint inset(frame.left(), frame.top());
    const QRect own = window->geometry();
    // Until the window has been framed its place is the one move() gave: the frame's corner.
    const QWindow* handle = window->windowHandle();
    const bool framed = handle && !handle->frameMargins().isNull();
    const Fitted fitted = FitInside(own.topLeft() - (framed ? inset : QPoint()), own.size(), frame,
                                    window->minimumSize(), ScreenGeometryOf(window).workArea);
    const QRect wanted(fitted.place + inset, fitted.size);
    if (wanted != own || showing) window->setGeometry(wanted);
    CorrectOnServer(window);
}

}  // namespace

namespace {

// Fits each show, and again on each move or resize while the window manager frames and
// places the window (Qt's geometry lags behind its moves) or whenever the frame's size changes.
class Keeper : public QObject {
public:
    explicit Keeper(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return QObject::eventFilter(watched, event);
        switch (event->type()) {
            case QEvent::Show:
                shown_.start();
                fitted_ = FrameOf(window_);
                Fit(window_, true);
                break;
            case QEvent::Move:
            case QEvent::Resize:
                // Later moves of the user's own, with the frame as it was, stay where they are.
                if (window_->isVisible() &&
                    (shown_.elapsed() < kSettlingMs || FrameOf(window_) != fitted_)) {
                    fitted_ = FrameOf(window_);
                    Fit(window_, false);
                }
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Long enough for a manager on a loaded machine to map, frame and place a window.
    static constexpr qint64 kSettlingMs = 1500;
    QWidget* window_;
    QMargins fitted_;
    QElapsedTimer shown_;
};

}  // namespace

void FitInsideScreen(QWidget* window) {
    Fit(window, true);
}

void KeepInsideScreen(QWidget* window) {
    new Keeper(window);
}

}  // namespace widgets
