#include "intake/dropped_paths.h"

#include <QMimeData>
#include <QUrl>

namespace kestrama {

QList<QByteArray> droppedLocalPaths(const QMimeData& data) {
    QList<QByteArray> paths;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) continue;
        // A file URL on another host is no path of this machine.
        if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) continue;
        // Decoding the encoded path ourselves keeps bytes that are not valid UTF-8, which
        // toLocalFile() would replace.
        const QByteArray path =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!path.isEmpty()) paths << plainPath(path);
    }
    return paths;
}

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
