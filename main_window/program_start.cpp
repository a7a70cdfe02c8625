#include "main_window/program_start.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <optional>

#include "main_window/dropped_paths.h"
#include "platform/message_prompter.h"
#include "platform/qt/german_translation.h"
#include "shell/version.h"

namespace kestrama {
namespace {

// What one argument names: a URL as it is (a network place, or a file URL), a path made
// absolute. Nothing when a relative path has no working directory to start from.
std::optional<DroppedItem> startItem(const QByteArray& argument,
                                     const QByteArray& workingDirectory) {
    if (isUrlArgument(argument)) {
        const QUrl url = QUrl::fromEncoded(argument);
        // A file URL of another host is no path here: given as a folder, it gets the box of
        // a place that cannot be reached, as a web address does.
        return itemOfUrl(url).value_or(DroppedItem{{}, url});
    }
    const QByteArray path = absoluteFolderPath(argument, workingDirectory);
    if (path.isEmpty()) return std::nullopt;
    return DroppedItem{path, {}};
}

// One folder of the command line, dropped on that side. False once the program is ending.
bool dropFolder(Form1& window, const QByteArray& argument, const QByteArray& workingDirectory,
                Side side) {
    if (window.runGuard().stopRequested()) return false;
    const std::optional<DroppedItem> item = startItem(argument, workingDirectory);
    if (!item) {
        if (!argument.isEmpty())
            std::fprintf(stderr, "kestrama: Das aktuelle Verzeichnis ist unbekannt; %s entfällt.\n",
                         argument.constData());
        return true;
    }
    window.dropOnSide(QList<DroppedItem>{*item}, side);
    return true;
}

void dropStartFolders(Form1& window, const QList<QByteArray>& folders,
                      const QByteArray& workingDirectory) {
    if (folders.isEmpty()) return;
    if (!dropFolder(window, folders[0], workingDirectory, Side::Left)) return;
    if (folders.size() > 1) dropFolder(window, folders[1], workingDirectory, Side::Right);
}

void setApplicationIdentity() {
    QCoreApplication::setApplicationName(productName());
    QCoreApplication::setApplicationVersion(QUENSAMMLUNG::AppVersionText(1));
    // The desktop entry's name, so that the desktop finds the window's icon and entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrama"));
}

}  // namespace

std::unique_ptr<Form1> openMainWindow(const CommandLine& line, const QByteArray& workingDirectory,
                                      const PlatformServices& services) {
    auto window = std::make_unique<Form1>(services);
    window->show();
    // Both drops in one turn of the event loop, one after the other: queued separately, the
    // second would arrive during a yield of the first and be refused as a second run.
    QTimer::singleShot(0, window.get(),
                       [form = window.get(), folders = line.folders, workingDirectory] {
                           dropStartFolders(*form, folders, workingDirectory);
                       });
    return window;
}

int runProgram(int argc, char* argv[]) {
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i) arguments << QByteArray(argv[i]);
    const CommandLine line = parseCommandLine(arguments);
    if (line.action != CommandLine::Action::OpenWindow)
        return answerWithoutWindow(line, stdout, stderr);

    // Qt sees only the program's name: the command line is ours, and a folder must never be
    // taken for one of Qt's own options.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    setApplicationIdentity();
    installGermanTranslation(app);
    const std::unique_ptr<Form1> window = openMainWindow(line, currentWorkingDirectory());
    return QApplication::exec();
}

}  // namespace kestrama
