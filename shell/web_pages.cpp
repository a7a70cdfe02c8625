#include "shell/web_pages.h"

#include "shell/maker_addresses.h"
#include "shell/shell_open.h"

namespace QUENSAMMLUNG {

void OpenHomePage(kestrama::DesktopShell& shell) {
    ShellOpen(shell, kestrama::kHomePageAddress);
}

void OpenMagazinePage(kestrama::DesktopShell& shell) {
    ShellOpen(shell, kestrama::kMagazinePageAddress);
}

}  // namespace QUENSAMMLUNG
