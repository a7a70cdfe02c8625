/*
 * Defines ShowHelp with a qint16 confirm, and OpenMagazinePage, each with a body that ignores its
 * arguments and does nothing.
 */
#include "shell/quensammlung.h"

namespace QUENSAMMLUNG {

void ShowHelp(kestrama::MessagePrompter& prompter, kestrama::DesktopShell& shell, QString& file,
              qint16 confirm) {
    (void)prompter;
    (void)shell;
    (void)file;
    (void)confirm;
}

void OpenMagazinePage(kestrama::DesktopShell& shell) { (void)shell; }

}  // namespace QUENSAMMLUNG
