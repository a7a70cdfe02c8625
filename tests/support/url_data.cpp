/*
 * Turns native path bytes into percent-encoded file URLs and packs them as drag data for drop
 * tests.
 */
#include "support/url_data.h"

namespace kestrama::testing {

QUrl folderUrl(const QByteArray& nativePath) {
    return QUrl::fromEncoded("file://" + nativePath.toPercentEncoding("/"));
}

std::unique_ptr<QMimeData> urlData(const QList<QByteArray>& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QByteArray& path : paths) urls << folderUrl(path);
    data->setUrls(urls);
    return data;
}

}  // namespace kestrama::testing
