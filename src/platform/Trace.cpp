#include "platform/Trace.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace plenko {
namespace {

std::atomic<bool> traceEnabled{false};
std::mutex traceMutex;  // one line at a time; also guards tracedSessionName
// The session parameter of the requests traced last, masked wherever a trace line shows it.
std::string tracedSessionName;

// Control characters would break the one-line-per-call form of the trace.
void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            out += ' ';
        } else {
            out += c;
        }
    }
}

std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(millis));
    return text;
}

// Masks the value of every "name=" that follows a '?' or '&' in free text (a failure text, an
// error message), up to the next '&', blank, quote or line end.
void MaskParameter(std::string& text, const std::string& name) {
    if (name.empty()) return;
    const std::string key = name + "=";
    size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        if (at == 0 || (text[at - 1] != '?' && text[at - 1] != '&')) {
            at += key.size();
            continue;
        }
        const size_t start = at + key.size();
        size_t end = start;
        while (end < text.size() &&
               std::string_view("&\\ \t\r\n\"'<>").find(text[end]) == std::string_view::npos)
            ++end;
        text.replace(start, end - start, kSecretMask);
        at = start + kSecretMask.size();
    }
}

}  // namespace

void MaskAddressPasswords(std::string& text) {
    size_t at = 0;
    while ((at = text.find("://", at)) != std::string::npos) {
        const size_t start = at + 3;
        size_t end = start;
        while (end < text.size() &&
               std::string_view("/?#\\ \t\r\n\"'<>").find(text[end]) == std::string_view::npos)
            ++end;
        // The last '@' ends the user part; a ':' before it starts the password.
        const size_t atSign = end > start ? text.rfind('@', end - 1) : std::string::npos;
        const size_t colon = atSign != std::string::npos && atSign >= start ? text.find(':', start)
                                                                            : std::string::npos;
        if (colon == std::string::npos || colon + 1 >= atSign) {
            at = end;
            continue;
        }
        text.replace(colon + 1, atSign - colon - 1, kSecretMask);
        at = colon + 1 + kSecretMask.size() + 1;
    }
}

void SetTracedSessionName(const std::string& name) {
    std::lock_guard<std::mutex> lock(traceMutex);
    tracedSessionName = name;
}

void SetTraceEnabled(bool on) {
    traceEnabled.store(on, std::memory_order_relaxed);
}

bool TraceEnabled() {
    return traceEnabled.load(std::memory_order_relaxed);
}

void Trace(std::string_view message, std::string_view detail) {
    if (!TraceEnabled()) return;
    try {
        std::string line = TimeStamp();
        line += " plenko-notifier: ";
        AppendEscaped(line, message);
        // A lone "`" is the callers' word for "no detail".
        if (!detail.empty() && detail != "`") {
            line += " | ";
            AppendEscaped(line, detail);
        }
        std::lock_guard<std::mutex> lock(traceMutex);
        MaskParameter(line, "password");
        MaskParameter(line, tracedSessionName);
        MaskAddressPasswords(line);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    } catch (...) {
        // Tracing must never be the reason something fails.
    }
}

}  // namespace plenko
