#include "sync/sync_actions.h"

#include <iterator>

namespace kestrama {

namespace {

struct MenuItem {
    Marker marker;       // Marker::Empty: the item writes nothing
    const char* behind;  // the caption after the marker (UTF-8); nullptr for a separator
};

// By index 1 to 10; index 0 is unused.
constexpr MenuItem kMenuItems[] = {
    {Marker::Empty, nullptr},
    {Marker::CopyToRight, " kopiere nach rechts"},
    {Marker::CopyToLeft, " kopiere nach links"},
    {Marker::Empty, nullptr},
    {Marker::DeleteRight, " rechts löschen"},
    {Marker::DeleteLeft, " links löschen"},
    {Marker::DeleteBoth, "  beide löschen"},
    {Marker::Empty, nullptr},
    {Marker::Skip, " übergehen"},
    {Marker::Empty, nullptr},
    {Marker::Empty, "&Abbrechen"},
};

const MenuItem* itemAt(qint16 index) {
    if (index < 1 || std::size_t(index) >= std::size(kMenuItems)) return nullptr;
    return &kMenuItems[index];
}

}  // namespace

Marker markerForMenuItem(qint16 index) {
    const MenuItem* item = itemAt(index);
    return item ? item->marker : Marker::Empty;
}

QString menuItemCaption(qint16 index) {
    const MenuItem* item = itemAt(index);
    if (!item || !item->behind) return {};
    return markerText(item->marker) + QString::fromUtf8(item->behind);
}

}  // namespace kestrama
