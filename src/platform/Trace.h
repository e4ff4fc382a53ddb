// The diagnostic trace. Off (the default) it returns at once; on, it writes one line per call
// to stderr: a local time stamp, the message and the detail, with line breaks shown as \r and
// \n, and password and session values of any URL in them masked.
#pragma once

#include <string>
#include <string_view>

namespace plenko {

void Trace(std::string_view message, std::string_view detail);
void SetTraceEnabled(bool on);
bool TraceEnabled();

// The query parameter that carries the session, as the API client last named it; its values
// are masked in every trace line from then on, as those of "password" always are.
void SetTracedSessionName(const std::string& name);

// What a masked secret reads as.
inline constexpr std::string_view kSecretMask = "******";

// Hides the password of every address written "scheme://user:password@host" in the text: a
// server behind a protected proxy takes it in the address the user typed.
void MaskAddressPasswords(std::string& text);

}  // namespace plenko
