#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdio>

namespace kestrama {

// What the command line `kestrama [LINKER_ORDNER [RECHTER_ORDNER]]` asks for.
struct CommandLine {
    enum class Action {
        OpenWindow,   // open the main window with the folders given (none, one or two)
        ShowHelp,     // --help: the help text on standard output
        ShowVersion,  // --version: the version line on standard output
        UsageError,   // an unknown option or too many folders: error and help on standard error
    };
    Action action = Action::OpenWindow;
    // The folders as given, in native bytes: the first for the left side, the second for the
    // right one.
    QList<QByteArray> folders;
    // For UsageError: the line that tells what was wrong.
    QString error;
};

// Reads the arguments (the first one is the program's name) as native bytes, so that a
// folder name that is not valid UTF-8 stays intact.
CommandLine parseCommandLine(const QList<QByteArray>& arguments);

// The German help text, ending in a line break.
QString commandLineHelp();
// The product name and the version: "Kestrama 2.5.3".
QString versionLine();

// Prints what an action without a window asks for and returns the exit status: 0 for the
// help and the version, 2 for a usage error.
int answerWithoutWindow(const CommandLine& line, std::FILE* out, std::FILE* err);

// Whether a folder argument is a URL (scheme://...), such as a network place smb://nas/x,
// rather than a path. A path's first component may hold "://" only after a character no
// scheme has.
bool isUrlArgument(const QByteArray& argument);

// The absolute form of a folder argument: a relative one is taken from workingDirectory
// (as getcwd gives it, without links). "." and empty components go, and so do the ".." at
// the start of a relative path; a ".." after a name stays, since that name may be a link.
// Empty when the argument is empty, or relative while the working directory is unknown.
QByteArray absoluteFolderPath(const QByteArray& argument, const QByteArray& workingDirectory);

// The process's working directory as native bytes; empty when it cannot be found.
QByteArray currentWorkingDirectory();

}  // namespace kestrama
