// An error that escapes an event ends that event only; a failed allocation, caught by the
// application's last net or by a handler's guard, ends the program with one line and status 1.
#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <functional>
#include <new>
#include <stdexcept>

#include "app/NotifierApplication.h"
#include "ui/widgets/HandlerGuard.h"

namespace {

// Receives one event, whose handling runs what it is given.
class Receiver : public QObject {
public:
    explicit Receiver(std::function<void()> onEvent) : onEvent_(std::move(onEvent)) {}
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        onEvent_();
        return true;
    }

private:
    std::function<void()> onEvent_;
};

// Runs the event loop of the program's application object over one event, then ends the
// process with status 0: reached only when the program ran on after the event.
[[noreturn]] void DeliverOneEvent(std::function<void()> onEvent) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "plenko-notifier";
    char* argv[] = {name, nullptr};
    NotifierApplication app(argc, argv);
    Receiver receiver(std::move(onEvent));
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    app.exec();
    std::_Exit(0);
}

class NotifierApplicationDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(NotifierApplicationDeathTest, FailedAllocationEndsTheProgram) {
    const std::function<void()> escapes = [] { throw std::bad_alloc(); };
    const std::function<void()> guarded = [] {
        plenko::ui::Guard("handler", [] { throw std::bad_alloc(); });
    };
    const std::function<void()> guardedOr = [] {
        plenko::ui::GuardOr([] { throw std::bad_alloc(); }, [](const std::exception&) {});
    };
    for (const auto& onEvent : {escapes, guarded, guardedOr}) {
        EXPECT_EXIT(DeliverOneEvent(onEvent), testing::ExitedWithCode(1),
                    "plenko-notifier: out of memory\n");
    }
}

TEST_F(NotifierApplicationDeathTest, OtherErrorsEndOnlyTheirEvent) {
    const std::function<void()> escapes = [] { throw std::runtime_error("broken"); };
    const std::function<void()> guarded = [] {
        plenko::ui::Guard("handler", [] { throw std::logic_error("broken"); });
    };
    for (const auto& onEvent : {escapes, guarded}) {
        EXPECT_EXIT(DeliverOneEvent(onEvent), testing::ExitedWithCode(0), "");
    }
}

}  // namespace
