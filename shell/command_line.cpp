/*
 * Turns the process's arguments into a CommandLine and answers the actions that need no window by
 * printing to the given streams and returning an exit status. Arguments pass through
 * QCommandLineParser as Latin-1, so every byte survives the round trip. Help wins over version,
 * and both are checked before the folder count. isUrlArgument, absoluteFolderPath and
 * currentWorkingDirectory classify and resolve folder arguments; the absolute path is built from
 * getcwd's answer by text alone, without touching the file system.
 */
#include "shell/command_line.h"

#include <unistd.h>
#include <QCommandLineParser>
#include <QStringList>
#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "platform/message_prompter.h"
#include "shell/version.h"

namespace kestrama {
namespace {

constexpr int kUsageErrorStatus = 2;
// More positional arguments than this make a usage error; fewer, including none, keep OpenWindow.
constexpr qsizetype kMaxFolders = 2;

// Short and long spellings without their dashes, and the German description the help prints.
struct OptionText {
    const char* shortName;
    const char* longName;
    const char* description;
};

// The options, as the parser knows them and as the help lists them.
constexpr OptionText kHelpOption{"h", "help", "Zeigt diese Hilfe an."};
constexpr OptionText kVersionOption{"v", "version", "Zeigt Programmname und Version an."};
// kOptions drives both the help's column width and its lines, while the parser registers help and
// version on its own in parseCommandLine.
constexpr std::array kOptions{kHelpOption, kVersionOption};

struct ArgumentText {
    const char* name;
    const char* description;
};
// The positional arguments as the help lists them; the parser is never told these names.
constexpr std::array kArguments{
    ArgumentText{"LINKER_ORDNER", "Ordner für die linke Seite der Vergleichsliste"},
    ArgumentText{"RECHTER_ORDNER", "Ordner für die rechte Seite der Vergleichsliste"},
};

QCommandLineOption parserOption(const OptionText& option) {
    return QCommandLineOption(
        {QString::fromLatin1(option.shortName), QString::fromLatin1(option.longName)},
        QString::fromUtf8(option.description));
}

// For example, {"h", "help"} gives "-h, --help", whose length counts toward the option column's
// width.
QString optionNames(const OptionText& option) {
    return QStringLiteral("-%1, --%2")
        .arg(QLatin1String(option.shortName), QLatin1String(option.longName));
}

// One line of a two-column list, the descriptions lined up behind the longest name.
QString listLine(const QString& name, int width, const char* description) {
    // leftJustified pads to width + 2 and never truncates, so every description starts after 2 +
    // width + 2 characters.
    return QStringLiteral("  ") + name.leftJustified(width + 2) + QString::fromUtf8(description) +
           QLatin1Char('\n');
}

// How an option the parser did not know was written: one letter after "-", a word after "--".
QString spelledOption(const QString& name) {
    // A one-character name was a short option: "x" gives "-x", while "foo" gives "--foo".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Joins every unknown option into one line, for example "Unbekannte Option: -x, --foo".
QString unknownOptionsError(const QStringList& names) {
    QStringList spelled;
    for (const QString& name : names) spelled << spelledOption(name);
    return QStringLiteral("Unbekannte Option: ") + spelled.join(QStringLiteral(", "));
}

// Converts to the local 8-bit encoding and flushes at once, so nothing stays buffered in the
// stream.
void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

}  // namespace

CommandLine parseCommandLine(const QList<QByteArray>& arguments) {
    // Each byte becomes one Latin-1 character and back: the options are plain ASCII, and a
    // folder name comes out of the parser as exactly the bytes it went in as.
    QStringList latin1;
    for (const QByteArray& argument : arguments) latin1 << QString::fromLatin1(argument);

    QCommandLineParser parser;
    const QCommandLineOption help = parserOption(kHelpOption);
    const QCommandLineOption version = parserOption(kVersionOption);
    parser.addOptions({help, version});

    CommandLine line;
    // The parser takes the first argument as the program's name and fails on an unknown option or
    // bad syntax.
    if (!parser.parse(latin1)) {
        line.action = CommandLine::Action::UsageError;
        QStringList unknown;
        // The names came in as Latin-1 bytes: toLatin1 restores those bytes, and fromLocal8Bit
        // shows them in the local encoding.
        for (const QString& name : parser.unknownOptionNames())
            unknown << QString::fromLocal8Bit(name.toLatin1());
        line.error =
            unknown.isEmpty() ? QStringLiteral("Ungültiger Aufruf.") : unknownOptionsError(unknown);
        return line;
    }
    // Help is checked first, so "-h -v" shows the help; both ignore any folders given.
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::ShowHelp;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::ShowVersion;
        return line;
    }
    const QStringList positional = parser.positionalArguments();
    // Three folders fail here; two or fewer pass, and the action stays OpenWindow.
    if (positional.size() > kMaxFolders) {
        line.action = CommandLine::Action::UsageError;
        line.error = QStringLiteral("Zu viele Ordner: höchstens zwei, der linke und der rechte.");
        return line;
    }
    // toLatin1 undoes the fromLatin1 above and gives back the original native bytes.
    for (const QString& folder : positional) line.folders << folder.toLatin1();
    return line;
}

QString commandLineHelp() {
    QString text = QStringLiteral("Aufruf: kestrama [OPTION] [LINKER_ORDNER [RECHTER_ORDNER]]\n") +
                   QStringLiteral(
                       "Vergleicht zwei Ordnerbäume Datei für Datei und gleicht sie ab.\n\n"
                       "Die Ordner werden übernommen, als wären sie in die linke und in die\n"
                       "rechte Hälfte der Liste gezogen worden. Relative Pfade gelten ab dem\n"
                       "aktuellen Verzeichnis. Ein Netzwerkort (smb://server/freigabe/ordner,\n"
                       "sftp://...) wird dort genommen, wo der Desktop ihn eingebunden hat.\n\n"
                       "Optionen:\n");
    // The option column is as wide as the longest spelled name: "-v, --version" (13) beats "-h,
    // --help" (10), which is then padded to 15.
    int width = 0;
    for (const OptionText& option : kOptions)
        width = std::max(width, int(optionNames(option).size()));
    for (const OptionText& option : kOptions)
        text += listLine(optionNames(option), width, option.description);
    text += QStringLiteral("\nArgumente:\n");
    // The argument column is measured on its own, so RECHTER_ORDNER (14 characters) sets its
    // width.
    width = 0;
    for (const ArgumentText& argument : kArguments)
        width = std::max(width, int(std::char_traits<char>::length(argument.name)));
    for (const ArgumentText& argument : kArguments)
        text += listLine(QString::fromLatin1(argument.name), width, argument.description);
    return text;
}

QString versionLine() {
    // Selector 1 makes AppVersionText give the bare number, with no " (V" around it.
    return productName() + QLatin1Char(' ') + QUENSAMMLUNG::AppVersionText(1);
}

int answerWithoutWindow(const CommandLine& line, std::FILE* out, std::FILE* err) {
    // Every action returns from its own case except OpenWindow, which falls through to
    // EXIT_SUCCESS.
    switch (line.action) {
        case CommandLine::Action::ShowHelp:
            print(out, commandLineHelp());
            return EXIT_SUCCESS;
        case CommandLine::Action::ShowVersion:
            print(out, versionLine() + QLatin1Char('\n'));
            return EXIT_SUCCESS;
        case CommandLine::Action::UsageError:
            // The error line comes first, then a blank line, then the full help, all on the error
            // stream.
            print(err, QStringLiteral("kestrama: ") + line.error + QStringLiteral("\n\n") +
                           commandLineHelp());
            return kUsageErrorStatus;
        case CommandLine::Action::OpenWindow:
            break;
    }
    return EXIT_SUCCESS;
}

bool isUrlArgument(const QByteArray& argument) {
    // scheme "://": a letter, then letters, digits, '+', '-' or '.' (RFC 3986).
    const qsizetype separator = argument.indexOf("://");
    if (separator < 1 || !std::isalpha(static_cast<unsigned char>(argument[0]))) return false;
    for (qsizetype i = 1; i < separator; ++i) {
        const auto c = static_cast<unsigned char>(argument[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

QByteArray absoluteFolderPath(const QByteArray& argument, const QByteArray& workingDirectory) {
    // Empty input gives an empty result rather than the root.
    if (argument.isEmpty()) return {};
    const bool relative = !argument.startsWith('/');
    // A relative argument cannot be anchored without an absolute working directory, so it also
    // gives an empty result.
    if (relative && !workingDirectory.startsWith('/')) return {};

    QList<QByteArray> parts;
    if (relative) parts = workingDirectory.split('/');
    // Drops the empty element before the leading "/" and any empty elements left by doubled
    // slashes.
    parts.removeAll(QByteArray());
    // getcwd gives the working directory without links, so a leading ".." is its parent.
    bool leading = relative;
    for (const QByteArray& part : argument.split('/')) {
        if (part.isEmpty() || part == ".") continue;
        // Only a ".." before the first real name climbs: from cwd /home/a, "../b/../c" gives
        // /home/b/../c. At the root, the climb stops.
        if (leading && part == "..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        leading = false;
        parts << part;
    }
    // An empty list still gives "/", as ".." does from the working directory "/".
    return '/' + parts.join('/');
}

QByteArray currentWorkingDirectory() {
    // getcwd with a null buffer and size 0 allocates as much as it needs, and unique_ptr frees it
    // with std::free on every path.
    const std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    // A failed getcwd returns null, which gives the empty array that absoluteFolderPath treats as
    // an unknown directory.
    return path ? QByteArray(path.get()) : QByteArray();
}

}  // namespace kestrama
