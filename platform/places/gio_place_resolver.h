#pragma once

#include "platform/place_resolver.h"

namespace kestrama {

// GNOME's way (GIO, loaded at run time, so that nothing is needed to build or start the
// program): a place mounted through gvfs has a path under gvfs's FUSE folder, and GIO knows
// it. GIO never mounts anything for this question.
class GioPlaceResolver final : public PlaceResolver {
public:
    QByteArray localPathOf(const QUrl& place) override;
};

}  // namespace kestrama
