#include "shell/help.h"

#include <unistd.h>

#include <array>

#include "platform/message_prompter.h"
#include "platform/native_path.h"
#include "shell/paths.h"
#include "shell/shell_open.h"

namespace QUENSAMMLUNG {

namespace {

// The browser must get an absolute path: a relative one would read as a host name.
QByteArray absolutePath(const QByteArray& path) {
    if (path.startsWith('/')) return path;
    std::array<char, 4096> cwd{};
    if (!::getcwd(cwd.data(), cwd.size())) return path;
    return AddBackslash(QByteArray(cwd.data())) + path;
}

void inform(kestrama::MessagePrompter& prompter, const QString& text) {
    prompter.ask(kestrama::productBox(text, kestrama::MessageIcon::Information));
}

}  // namespace

void ShowHelp(kestrama::MessagePrompter& prompter, kestrama::DesktopShell& shell, QString& file,
              qint16 confirm) {
    ShowHelpFrom(AppPath(), prompter, shell, file, confirm);
}

void ShowHelpFrom(const QByteArray& programDir, kestrama::MessagePrompter& prompter,
                  kestrama::DesktopShell& shell, QString& file, qint16 confirm) {
    QByteArray path = kestrama::nativeName(file);
    if (path.isEmpty() || !FileExists(path)) {
        path = programDir + "hilfe.htm";
        if (!FileExists(path)) path = programDir + "index.htm";
        if (!FileExists(path)) {
            file = kestrama::displayName(path);
            inform(prompter,
                   QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ..."));
            return;
        }
    }
    path = absolutePath(path);
    file = kestrama::displayName(path);
    ShellOpen(shell, path, 0);
    if (confirm != 0)
        inform(prompter,
               QStringLiteral("HTML-Hilfetext wurde an den Standard-Browser geschickt ..."));
}

}  // namespace QUENSAMMLUNG
