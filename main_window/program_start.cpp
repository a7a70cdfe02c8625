#include "main_window/program_start.h"

#include <QApplication>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "platform/german_translation.h"
#include "platform/message_prompter.h"
#include "shell/version.h"

namespace kestrama {
namespace {

// What a file manager sends for one dragged folder: its file URL, the name's bytes
// percent-encoded, so that the drop takes them back exactly.
std::unique_ptr<QMimeData> folderDropData(const QByteArray& absolutePath) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromEncoded("file://" + absolutePath.toPercentEncoding("/"))});
    return data;
}

// One folder of the command line, dropped on that side. False once the program is ending.
bool dropFolder(Form1& window, const QByteArray& argument, const QByteArray& workingDirectory,
                Side side) {
    if (window.runGuard().stopRequested()) return false;
    const QByteArray path = absoluteFolderPath(argument, workingDirectory);
    if (path.isEmpty()) {
        if (!argument.isEmpty())
            std::fprintf(stderr, "kestrama: Das aktuelle Verzeichnis ist unbekannt; %s entfällt.\n",
                         argument.constData());
        return true;
    }
    const std::unique_ptr<QMimeData> data = folderDropData(path);
    window.dropOnSide(*data, side);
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
