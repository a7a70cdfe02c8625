#pragma once

#include <memory>
#include <vector>

#include "platform/place_resolver.h"

namespace kestrama {

// Asks each resolver in turn and takes the first path: GIO first, which only looks up what
// gvfs has mounted already, then kio-fuse, which mounts the place itself.
class DesktopPlaceResolver final : public PlaceResolver {
public:
    DesktopPlaceResolver();
    QByteArray localPathOf(const QUrl& place) override;

private:
    std::vector<std::unique_ptr<PlaceResolver>> resolvers_;
};

}  // namespace kestrama
