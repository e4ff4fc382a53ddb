// Text crossing between the plain C++ layers (UTF-8 std::string) and Qt (QString).
#pragma once

#include <QString>
#include <string>

namespace plenko::ui {

inline QString ToQ(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToStd(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace plenko::ui
