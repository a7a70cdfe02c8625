#pragma once

namespace kestrama {
class DesktopShell;
}

namespace QUENSAMMLUNG {

// Opens the maker's home page.
void OpenHomePage(kestrama::DesktopShell& shell);
// Opens the magazine's web page.
void OpenMagazinePage(kestrama::DesktopShell& shell);

}  // namespace QUENSAMMLUNG
