#pragma once

#include <QString>

namespace kestrama {
class DesktopShell;
class MessagePrompter;
}

namespace QUENSAMMLUNG {

// Opens the help page in the default browser, or says that it cannot be found.
void ShowHelp(kestrama::MessagePrompter& prompter, kestrama::DesktopShell& shell, QString& file,
              qint16 confirm);
// Opens the magazine's web page.
void OpenMagazinePage(kestrama::DesktopShell& shell);

}  // namespace QUENSAMMLUNG
