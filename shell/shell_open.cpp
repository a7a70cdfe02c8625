#include "shell/shell_open.h"

#include "platform/desktop_shell.h"

namespace kestrama {
namespace {

bool hasScheme(const QByteArray& target) {
    return target.toLower().startsWith("mailto:") || target.contains("://");
}

}  // namespace

QUrl ShellUrl(const QByteArray& target) {
    if (target.startsWith('/')) {
        // Percent-encoding the bytes keeps a name that is not valid UTF-8 intact.
        return QUrl::fromEncoded("file://" + target.toPercentEncoding("/"), QUrl::StrictMode);
    }
    if (hasScheme(target)) return QUrl(QString::fromUtf8(target), QUrl::TolerantMode);
    return QUrl(QStringLiteral("https://") + QString::fromUtf8(target), QUrl::TolerantMode);
}

}  // namespace kestrama

namespace QUENSAMMLUNG {

void ShellOpen(kestrama::DesktopShell& shell, const QByteArray& target) {
    if (target.isEmpty()) return;  // nothing to open; the shell would only fail silently
    shell.open(kestrama::ShellUrl(target));
}

}  // namespace QUENSAMMLUNG
