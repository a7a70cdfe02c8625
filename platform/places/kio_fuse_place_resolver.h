#pragma once

#include "platform/place_resolver.h"

namespace kestrama {

// KDE's way: kio-fuse, asked over the session bus (started by the bus where it is
// installed), mounts the place in its own FUSE folder and answers with the path there.
class KioFusePlaceResolver final : public PlaceResolver {
public:
    QByteArray localPathOf(const QUrl& place) override;
};

}  // namespace kestrama
