#include "main_window/dropped_paths.h"

#include <QMimeData>

namespace kestrama {
namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kKdeUriList = QStringLiteral("application/x-kde4-urilist");

// The URLs of a list in the text/uri-list form: one a line, "#" lines are comments. Read
// from the bytes, so that both lists are read alike and every byte of a name survives.
QList<QUrl> urlsIn(const QMimeData& data, const QString& format) {
    QList<QUrl> urls;
    if (!data.hasFormat(format)) return urls;
    for (const QByteArray& line : data.data(format).split('\n')) {
        const QByteArray text = line.trimmed();
        if (text.isEmpty() || text.startsWith('#')) continue;
        const QUrl url = QUrl::fromEncoded(text);
        if (url.isValid() && !url.scheme().isEmpty()) urls << url;
    }
    return urls;
}

bool isWebLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

std::optional<DroppedItem> droppedItemOf(const QUrl& url) {
    if (isWebLink(url)) return std::nullopt;
    return itemOfUrl(url);
}

QList<DroppedItem> itemsOf(const QList<QUrl>& urls) {
    QList<DroppedItem> items;
    for (const QUrl& url : urls)
        if (const std::optional<DroppedItem> item = droppedItemOf(url)) items << *item;
    return items;
}

}  // namespace

std::optional<DroppedItem> itemOfUrl(const QUrl& url) {
    if (url.isLocalFile()) {
        // A file URL on another host is no path of this machine.
        if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return std::nullopt;
        // Decoding the encoded path ourselves keeps bytes that are not valid UTF-8, which
        // toLocalFile() would replace.
        const QByteArray path =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (path.isEmpty()) return std::nullopt;
        return DroppedItem{path, {}};
    }
    // scheme://...: a place some desktop service may reach (mailto:, data: and the like are not).
    const QByteArray encoded = url.toEncoded();
    if (url.scheme().isEmpty() || encoded.indexOf("://") != url.scheme().size())
        return std::nullopt;
    return DroppedItem{{}, url};
}

QList<DroppedItem> droppedItems(const QMimeData& data) {
    const QList<QUrl> mostLocal = urlsIn(data, kUriList);
    const QList<QUrl> kde = urlsIn(data, kKdeUriList);
    if (mostLocal.size() == kde.size()) {
        // The same locations in two forms: the most local one unless it names none.
        QList<DroppedItem> items;
        for (qsizetype i = 0; i < kde.size(); ++i) {
            std::optional<DroppedItem> item = droppedItemOf(mostLocal[i]);
            if (!item) item = droppedItemOf(kde[i]);
            if (item) items << *item;
        }
        return items;
    }
    QList<DroppedItem> items = itemsOf(mostLocal);
    return items.isEmpty() ? itemsOf(kde) : items;
}

bool carriesUrls(const QMimeData& data) {
    return !urlsIn(data, kUriList).isEmpty() || !urlsIn(data, kKdeUriList).isEmpty();
}

}  // namespace kestrama
