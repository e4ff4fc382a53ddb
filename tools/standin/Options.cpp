/*
 * Turns the command line into an Options value. ParseOptions walks the arguments once: switches
 * stand alone, other flags take the next argument as their value, and the first problem ends the
 * walk with a message in error. A repeated flag keeps its last value. The rule that joins --cert
 * and --key is checked after the walk, so their order does not matter.
 */
#include "standin/Options.h"

#include <charconv>
#include <cmath>

namespace standin {

namespace {

// The whole text must be a number: "80x" is refused, though out then already holds 80, so callers
// must not use out after a false.
bool ToInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool ToPositiveSeconds(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        // stod stops at the first character it cannot use, so "2.5s" gives used = 3 against a size
        // of 4 and is refused. It also accepts "inf" and "nan", which isfinite turns away.
        return used == text.size() && std::isfinite(out) && out > 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Matching is exact, so "Path" passes through as it is.
std::string RequestTypeForStyle(const std::string& style) {
    if (style == "get") return "GET";
    if (style == "path") return "PATH_INFO";
    return style;
}

// The defaults are written out here as text and must be kept in step with Options.
std::string Usage() {
    return "usage: plenko-standin [--port N] [--style get|path|TEXT] [--session-name NAME]\n"
           "                      [--session-id ID] [--rand JSON] [--account A] [--password P]\n"
           "                      [--cert FILE --key FILE] [--add-every SECONDS] [--quiet]\n"
           "A stand-in Plenko server on 127.0.0.1, for tests and the demo.\n"
           "  --port N              listen on port N; 0 (the default) takes a free one\n"
           "  --style get|path      the URL style the discovery reply names (default get)\n"
           "  --session-name NAME   the session parameter's name (default sid)\n"
           "  --session-id ID       hand every client this session (default: one per client)\n"
           "  --rand JSON           the discovery reply's rand (default: a random integer)\n"
           "  --account A           the account that may sign in (default demo)\n"
           "  --password P          its password (default demo123)\n"
           "  --cert FILE --key FILE  serve HTTPS with this certificate and key\n"
           "  --add-every SECONDS   add a new item every so often\n"
           "  --quiet               print only the address it listens on\n"
           "  -h, --help            print this and exit\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options options;
    // Options leaves requestType empty, so the default style is set here through the same mapping
    // as --style.
    options.requestType = RequestTypeForStyle("get");
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--quiet") {
            options.quiet = true;
            continue;
        }
        // Ends the walk at once: later arguments are not checked, and the pairing of --cert and
        // --key is skipped.
        if (flag == "--help" || flag == "-h") {
            options.help = true;
            return options;
        }
        if (i + 1 >= args.size()) {
            error = flag.rfind("--", 0) == 0 ? "missing value after " + flag
                                             : "unknown argument " + flag;
            return std::nullopt;
        }
        // Whatever follows is taken, even another flag: "--account --quiet" sets the account to
        // "--quiet".
        const std::string& value = args[++i];
        if (flag == "--port") {
            if (!ToInt(value, options.port) || options.port < 0 || options.port > 65535) {
                error = "--port needs a number from 0 to 65535";
                return std::nullopt;
            }
        } else if (flag == "--style") {
            options.requestType = RequestTypeForStyle(value);
        } else if (flag == "--session-name") {
            options.sessionName = value;
        } else if (flag == "--session-id") {
            options.sessionId = value;
        } else if (flag == "--rand") {
            options.randJson = value;
        } else if (flag == "--account") {
            options.account = value;
        } else if (flag == "--password") {
            options.password = value;
        } else if (flag == "--cert") {
            options.certFile = value;
        } else if (flag == "--key") {
            options.keyFile = value;
        } else if (flag == "--add-every") {
            if (!ToPositiveSeconds(value, options.addEverySeconds)) {
                error = "--add-every needs a positive number of seconds";
                return std::nullopt;
            }
        } else {
            error = "unknown argument " + flag;
            return std::nullopt;
        }
    }
    // True when exactly one of the two is set.
    if (options.certFile.empty() != options.keyFile.empty()) {
        error = "--cert and --key go together";
        return std::nullopt;
    }
    return options;
}

}  // namespace standin
