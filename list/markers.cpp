/*
 * Converts between Marker values and their shown texts using the kMarkers table. The texts are
 * built once, on first use, and shared by every caller; the reverse look-up compares the given
 * text exactly against each entry in turn.
 */
#include "list/markers.h"

#include <array>

namespace kestrama {

namespace {

constexpr bool tableInOrder() {
    for (std::size_t i = 0; i < kMarkerCount; ++i)
        if (std::size_t(kMarkers[i].marker) != i) return false;
    return true;
}
// Fails the build if any entry is out of enum order, since markerText and actionOf index kMarkers
// by the enum value.
static_assert(tableInOrder(), "kMarkers is indexed by Marker");

const std::array<QString, kMarkerCount>& texts() {
    static const std::array<QString, kMarkerCount> all = [] {
        std::array<QString, kMarkerCount> made;
        for (std::size_t i = 0; i < kMarkerCount; ++i)
            made[i] = QString::fromUtf16(kMarkers[i].text);
        return made;
    }();
    return all;
}

}  // namespace

const QString& markerText(Marker marker) {
    return texts()[std::size_t(marker)];
}

std::optional<Marker> markerOfText(QStringView text) {
    for (const MarkerEntry& entry : kMarkers)
        if (text == QStringView(entry.text)) return entry.marker;
    return std::nullopt;
}

}  // namespace kestrama
