#pragma once

#include <QByteArray>
#include <QString>

namespace kestrama {

class DesktopShell;
class MessagePrompter;

// Opens the help page as QUENSAMMLUNG::ShowHelp does, with the program's directory given
// (native bytes, ending in "/").
void ShowHelpFrom(const QByteArray& programDir, MessagePrompter& prompter, DesktopShell& shell,
                  QString& file, bool confirm);

}  // namespace kestrama

namespace QUENSAMMLUNG {

// Opens the help page in the default browser: the given file if it exists, otherwise
// "hilfe.htm", then "index.htm" in the program's directory; says so when none exists.
// On return, file holds the path opened or, when none was found, the last one tried.
// confirm adds a box that tells that the page went to the browser.
void ShowHelp(kestrama::MessagePrompter& prompter, kestrama::DesktopShell& shell, QString& file,
              bool confirm);

}  // namespace QUENSAMMLUNG
