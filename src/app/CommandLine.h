// The program's command line: --help, --version, --settings-dir DIR, --ca-file FILE,
// --server URL, --minimized and --verbose, beside the toolkit's own options, which Qt takes for
// itself.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct CommandLine {
    QString settingsDir;  // empty: the usual place
    QString caFile;       // absolute; empty: the settings file's "/Tls/CaFile", if any
    QString server;       // empty: the saved address
    // Signed in automatically, start in the tray instead of opening a window.
    bool minimized = false;
    bool verbose = false;
};

// Answers --help and --version before anything opens a display, so that they work over ssh and
// for help2man. The exit status when one of them was given, else nothing.
std::optional<int> AnswerInfoOptions(int argc, char** argv);

// Reads the options that remain once QApplication has taken its own. False after the reason and
// the usage went to stderr; the program then ends with status 2.
bool ParseCommandLine(const QStringList& arguments, CommandLine& options);
