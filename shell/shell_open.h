#pragma once

#include <QByteArray>
#include <QUrl>

namespace kestrama {

class DesktopShell;

// The address the desktop receives for a target: an absolute local path (native bytes) becomes
// a file URL, a "mailto:" address or an address with a scheme stays as it is, and a bare host
// name (with an optional path) gets "https://" in front.
QUrl ShellUrl(const QByteArray& target);

}  // namespace kestrama

namespace QUENSAMMLUNG {

// Hands a document or address to the desktop's open action and returns at once; failures
// are not reported. The desktop decides how the window shows, so there is no show mode.
void ShellOpen(kestrama::DesktopShell& shell, const QByteArray& target);

}  // namespace QUENSAMMLUNG
