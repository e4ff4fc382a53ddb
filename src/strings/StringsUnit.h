// The named, translatable texts that code writes into windows and messages. Code names the
// identifier and reads the current value at the moment of use, so a language switch shows at
// the next use. Safe to read from any thread.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

namespace StringsUnit {

enum class TextId {
    rsappname,
    rsrequireplenkoaddress,
    rsrequireusername,
    rsrequirepassword,
    rsloging,
    rslogin,
    rsnotreadymessage,
    rsisbusy,
    rspagerinfoformat,
    rsfirstpage,
    rsprevpage,
    rsnextpage,
    rslastpage,
    rsnodatamessage,
    rspopwindowtitle,
    rserrordatareturned,
    rserrorcannotconnect,
    rserrorcannotconnectplenko,
    rserrorloginfailed,
    // Texts beyond the original nineteen.
    rserrorsavesettings,  // "%s": the reason the settings file could not be written
    rsopenmainwindow,     // the desktop notification's action
    rserrorautostart,     // "%s": why the start-at-login entry could not be written or removed
    rserrorcertificate,   // "%s": libcurl's reason the server's certificate did not verify
    rserrorcafile,        // "%s": the CA file and why its certificates cannot be trusted
    rserrorsettingsfile,  // "%s": why this run's settings file is never written
    rskeyringlocked,      // the saved digest is behind a keyring that did not open
    rsreadkeyring,        // the login window's link that reads the keyring again
    // Names of controls for screen readers.
    rsaddressfield,    // the login window's address field, to screen readers
    rsaccountfield,    // the account field
    rspasswordfield,   // the password field
    rsmenu,            // the main window's menu icon
    rsclose,           // the popup's close button
    rstabs,            // the main window's row of tabs
    rsfilters,         // a tab's filter bar
    rsmessage,         // the message areas
    rsautologinretry,  // "%d": seconds until the automatic sign-in is tried again
    // The tray's tool tip while loads fail.
    rstraycannotconnect,
    rstraysessionlost,  // a quiet sign-in was refused
    rstraylistfailed,   // "%s": the captions of the lists whose replies cannot be read
    rstraylastrefresh,  // "%s": when a list last loaded
    Count
};

constexpr int kTextCount = static_cast<int>(TextId::Count);

const char* Identifier(TextId id);   // "rsappname"
std::string Key(TextId id);          // "stringsunit.rsappname"
const char* DefaultText(TextId id);  // Simplified Chinese
std::string Text(TextId id);         // current value

// Replaces the current value; refused (false) when the printf placeholders differ from the
// default's, since a wrong placeholder would be undefined behaviour in the formatter.
bool SetText(TextId id, const std::string& text);
// Back to the defaults (tests).
void ResetTexts();

// True when both texts carry the same printf conversions in the same order.
bool SamePlaceholders(const std::string& a, const std::string& b);

// printf-style formatting of the current text.
template <typename... Args>
std::string Format(TextId id, Args&&... args) {
    const std::string pattern = Text(id);
    const int size = std::snprintf(nullptr, 0, pattern.c_str(), args...);
    if (size <= 0) return size == 0 ? std::string() : pattern;
    std::string out(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern.c_str(), args...);
    out.resize(static_cast<size_t>(size));
    return out;
}

}  // namespace StringsUnit
