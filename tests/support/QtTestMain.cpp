#include "support/QtTestMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "support/Wait.h"
#include "worker/TBackgroundWorker.h"

namespace testsupport {
namespace {

std::unique_ptr<QtTestHost>& Host() {
    static std::unique_ptr<QtTestHost> host;
    return host;
}

// Between a wait's polls: Qt's event loop for a moment, deferred deletes included.
void RunQtEvents(std::chrono::milliseconds left) {
    QTest::qWait(static_cast<int>(std::min<std::chrono::milliseconds::rep>(10, left.count())));
}

}  // namespace

void SetQtTestHost(std::unique_ptr<QtTestHost> host) {
    if (Host()) {
        std::fprintf(stderr, "a test program has one QtTestHost\n");
        std::abort();
    }
    Host() = std::move(host);
}

}  // namespace testsupport

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does it at build time) needs no platform.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", "96");
    std::unique_ptr<testsupport::QtTestHost> host = std::move(testsupport::Host());
    if (host) {
        if (const std::optional<int> status = host->Prepare(args)) return *status;
    }
    int result = 1;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        testsupport::SetWaitPause(testsupport::RunQtEvents);
        result = RUN_ALL_TESTS();
        // No worker may outlive the application it posts its completion to.
        worker::TBackgroundWorker::JoinAllAndDropCompletions();
        testsupport::SetWaitPause(nullptr);
    }
    host.reset();
    return result;
}
