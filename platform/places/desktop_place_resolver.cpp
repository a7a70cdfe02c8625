/*
 * Combines the desktop's resolvers into one and returns the first non-empty path any of them
 * gives.
 */
#include "platform/places/desktop_place_resolver.h"

#include "platform/places/gio_place_resolver.h"
#include "platform/places/kio_fuse_place_resolver.h"

namespace kestrama {

DesktopPlaceResolver::DesktopPlaceResolver() {
    // The order sets priority: kio-fuse, which may block while it mounts, is asked only when GIO
    // found nothing.
    resolvers_.push_back(std::make_unique<GioPlaceResolver>());
    resolvers_.push_back(std::make_unique<KioFusePlaceResolver>());
}

QByteArray DesktopPlaceResolver::localPathOf(const QUrl& place) {
    for (const std::unique_ptr<PlaceResolver>& resolver : resolvers_) {
        QByteArray path = resolver->localPathOf(place);
        if (!path.isEmpty()) return path;
    }
    return {};
}

}  // namespace kestrama
