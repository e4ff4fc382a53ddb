// The yardstick for the program's memory: a bare Qt window with one label that has also set
// libcurl up with OpenSSL and made one HTTPS request. Prints "rss_kb N" and "pss_kb N", and
// "shown_at_ms N": the wall clock (ms since the epoch) when the event loop first ran with the
// window shown, for the time from the start to a window.
#include <curl/curl.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "bench/ProcessFigures.h"

namespace {
size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}
}  // namespace

// Arguments: an https URL, the CA file that signs its certificate, and optionally the label's
// text (default "Plenko"; a Chinese text makes the yardstick load a CJK font, as any window
// of a Chinese interface must).
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s https-url ca-file [label-text]\n", argv[0]);
        return 2;
    }
    const QString text = argc > 3 ? QString::fromUtf8(argv[3]) : QStringLiteral("Plenko");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QLabel label(text);
    label.show();
    long long shownAt = 0;
    QTimer::singleShot(0, &app, [&shownAt] {
        shownAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    });
    app.processEvents();

    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, argv[1]);
    curl_easy_setopt(easy, CURLOPT_CAINFO, argv[2]);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    if (code != CURLE_OK) {
        std::fprintf(stderr, "https request failed: %s\n", curl_easy_strerror(code));
        return 1;
    }

    QTimer::singleShot(1000, &app, &QApplication::quit);  // let the window settle
    app.exec();
    std::printf("rss_kb %lld\n", figures::ResidentKb());
    std::printf("pss_kb %lld\n", figures::ProportionalKb());
    std::printf("shown_at_ms %lld\n", shownAt);
    curl_global_cleanup();
    return 0;
}
