/*
 * Reads the same option set twice. AnswerInfoOptions works on the raw argv before an application
 * object exists and looks only for version and help. ParseCommandLine works on what Qt has left,
 * treats anything unknown as an error and fills a CommandLine. Both build their parser through
 * SetUp, so an option added there is known to both passes.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "api/TrustedRoots.h"

#include "plenko/Version.h"

namespace {

// The objects serve as keys too: isSet() and value() are asked with the same object that SetUp
// registered, so each name is spelled once.
struct Options {
    QCommandLineOption help{{"h", "help"}, "Print a summary of the options and exit."};
    QCommandLineOption version{{"v", "version"}, "Print the program's version and exit."};
    QCommandLineOption settingsDir{"settings-dir",
                                   "Read and write config.json in <dir> instead of the usual place "
                                   "(config.json in the current folder when it is this program's "
                                   "own, else $XDG_CONFIG_HOME/plenko-notifier).",
                                   "dir"};
    QCommandLineOption caFile{"ca-file",
                              "Trust the CA certificates in the PEM file <file> beside the "
                              "system's, for a server with its own CA (the settings' "
                              "\"/Tls/CaFile\" names one for every start).",
                              "file"};
    QCommandLineOption server{"server",
                              "Put <url> in the login window's server address field in place of "
                              "the saved one; it is saved once a sign-in to it succeeds.",
                              "url"};
    QCommandLineOption minimized{"minimized",
                                 "Start in the tray (with no tray, minimised to the task bar) when "
                                 "the saved sign-in is automatic; the login window still shows "
                                 "when a sign-in is needed."};
    QCommandLineOption verbose{"verbose", "Print diagnostic trace messages on standard error."};
};

void SetUp(QCommandLineParser& parser, const Options& options) {
    parser.setApplicationDescription(
        "Keeps Plenko work lists in view from the system tray.\n"
        "Qt's own options (-platform, -style, -display ...) are passed to Qt.");
    // Qt's options are single-dash words: read them as words, never as bundles of letters
    // (-reverse must not count as -v).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Needed in the second pass as well, where an unregistered option fails the parse.
    parser.addOption(options.help);
    parser.addOption(options.version);
    parser.addOption(options.settingsDir);
    parser.addOption(options.caFile);
    parser.addOption(options.server);
    parser.addOption(options.minimized);
    parser.addOption(options.verbose);
}

// Converts to the locale's encoding and writes by byte count. The flush puts the text out before
// the caller goes on to end the program.
void Print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

// The result of parse() is ignored on purpose: "-platform offscreen --version" fails on the
// unknown "platform", yet version is still found and answered.
std::optional<int> AnswerInfoOptions(int argc, char** argv) {
    QStringList arguments;
    // Decoded by hand, because QCoreApplication::arguments() needs an application object.
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const Options options;
    QCommandLineParser parser;
    SetUp(parser, options);
    // Qt's own options are unknown here; only whether help or version was asked matters.
    parser.parse(arguments);
    // Tested before help, so "--help --version" prints the version alone.
    if (parser.isSet(options.version)) {
        Print(stdout, QStringLiteral("plenko-notifier " PLENKO_VERSION "\n"));
        return 0;
    }
    if (parser.isSet(options.help)) {
        // The usage line names the program as it was started; that takes an application object,
        // and a core one needs no display.
        QCoreApplication core(argc, argv);
        Print(stdout, parser.helpText());
        return 0;
    }
    return std::nullopt;
}

// The first problem found is the one reported, and result is written only after every check has
// passed, so a false return leaves it untouched.
bool ParseCommandLine(const QStringList& arguments, CommandLine& result) {
    const Options options;
    QCommandLineParser parser;
    SetUp(parser, options);
    QString error;
    if (!parser.parse(arguments)) {
        error = parser.errorText();
    } else if (!parser.positionalArguments().isEmpty()) {
        error =
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
    } else if (parser.isSet(options.settingsDir) && parser.value(options.settingsDir).isEmpty()) {
        // An empty folder must be refused here: further on, an empty settingsDir means that none
        // was given.
        error = QStringLiteral("The settings folder must not be empty.");
    } else if (parser.isSet(options.caFile)) {
        const QString file = parser.value(options.caFile);
        // An empty problem means the file can be used; the text is otherwise the reason shown to
        // the user.
        const std::string problem =
            file.isEmpty() ? std::string("the name must not be empty")
                           : plenko::CaFileProblem(QFile::encodeName(file).toStdString());
        if (!problem.empty())
            error = QStringLiteral("Cannot use the CA file: %1.")
                        .arg(QString::fromLocal8Bit(problem.c_str()));
    }
    // Stands outside the chain because a given --ca-file ends the chain even when the file is
    // good; with a good file and --server "", only this test catches the empty address.
    if (error.isEmpty() && parser.isSet(options.server) &&
        parser.value(options.server).trimmed().isEmpty())
        error = QStringLiteral("The server address must not be empty.");
    if (!error.isEmpty()) {
        Print(stderr, QStringLiteral("plenko-notifier: %1\n\n").arg(error) + parser.helpText());
        return false;
    }
    result.settingsDir = parser.value(options.settingsDir);
    // Made absolute against the current folder, the one the check above used for a relative name.
    if (parser.isSet(options.caFile))
        result.caFile = QFileInfo(parser.value(options.caFile)).absoluteFilePath();
    result.server = parser.value(options.server).trimmed();
    result.minimized = parser.isSet(options.minimized);
    result.verbose = parser.isSet(options.verbose);
    return true;
}
