/*
 * Rebuilds a path from its non-empty components other than ".", keeping a leading '/'; for example
 * "/data//./x/" becomes "/data/x".
 */
#include "intake/plain_path.h"

#include <QList>

namespace kestrama {

QByteArray plainPath(const QByteArray& path) {
    QByteArray plain;
    for (const QByteArray& component : path.split('/')) {
        if (component.isEmpty() || component == ".") continue;
        if (!plain.isEmpty() || path.startsWith('/')) plain += '/';
        plain += component;
    }
    return plain.isEmpty() && path.startsWith('/') ? QByteArray("/") : plain;
}

}  // namespace kestrama
