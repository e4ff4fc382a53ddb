#include "ui/widgets/HiddenWindowRelease.h"

#include <QBackingStore>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace widgets {

namespace {

class Releaser : public QObject {
public:
    explicit Releaser(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A spontaneous hide is the window system's (minimised on some desktops): the window
        // is still shown in Qt's sense and keeps its store.
        if (watched == window_ && event->type() == QEvent::Hide && !event->spontaneous()) {
            // After the hide has run its course; a window shown again meanwhile keeps it.
            QTimer::singleShot(0, this, [this] {
                QBackingStore* store = window_->backingStore();
                // QSize(0, 0), not QSize(): the X11 store takes an invalid size as 65535
                // square and asks the server for a 17 GB segment, which breaks the connection.
                if (!window_->isVisible() && store && !store->size().isEmpty())
                    store->resize(QSize(0, 0));
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
};

}  // namespace

void ReleaseBackingStoreWhileHidden(QWidget* window) {
    new Releaser(window);
}

}  // namespace widgets
