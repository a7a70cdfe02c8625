/*
 * Finds a help page and hands it to the desktop: the caller's file if it exists, otherwise
 * hilfe.htm, then index.htm in the program's directory. A relative path is made absolute from the
 * working directory before it is opened. The file argument is rewritten with the display name of
 * the page opened or of the last one tried. An information box follows when no page exists, or
 * when confirm asks for one.
 */
#include "shell/help.h"

#include <unistd.h>

#include <array>

#include "platform/message_prompter.h"
#include "platform/native_path.h"
#include "shell/paths.h"
#include "shell/shell_open.h"

namespace kestrama {
namespace {

// The browser must get an absolute path: a relative one would read as a host name.
QByteArray absolutePath(const QByteArray& path) {
    if (path.startsWith('/')) return path;
    std::array<char, 4096> cwd{};
    // If getcwd fails, for example when the directory is longer than the 4096-byte buffer, the
    // relative path goes on unchanged.
    if (!::getcwd(cwd.data(), cwd.size())) return path;
    return QUENSAMMLUNG::AddBackslash(QByteArray(cwd.data())) + path;
}

void inform(MessagePrompter& prompter, const QString& text) {
    prompter.ask(productBox(text, MessageIcon::Information));
}

}  // namespace

void ShowHelpFrom(const QByteArray& programDir, MessagePrompter& prompter, DesktopShell& shell,
                  QString& file, bool confirm) {
    QByteArray path = nativeName(file);
    // An empty native name skips the existence check and goes straight to the fallbacks.
    if (path.isEmpty() || !QUENSAMMLUNG::FileExists(path)) {
        path = programDir + "hilfe.htm";
        if (!QUENSAMMLUNG::FileExists(path)) path = programDir + "index.htm";
        if (!QUENSAMMLUNG::FileExists(path)) {
            file = displayName(path);
            inform(prompter,
                   QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ..."));
            return;
        }
    }
    path = absolutePath(path);
    file = displayName(path);
    QUENSAMMLUNG::ShellOpen(shell, path);
    if (confirm)
        inform(prompter,
               QStringLiteral("HTML-Hilfetext wurde an den Standard-Browser geschickt ..."));
}

}  // namespace kestrama

namespace QUENSAMMLUNG {

void ShowHelp(kestrama::MessagePrompter& prompter, kestrama::DesktopShell& shell, QString& file,
              bool confirm) {
    // AppPath ends in "/", so the file names appended in ShowHelpFrom join without a separator.
    kestrama::ShowHelpFrom(AppPath(), prompter, shell, file, confirm);
}

}  // namespace QUENSAMMLUNG
