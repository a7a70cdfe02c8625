#include "sync/sync_actions.h"

namespace kestrama {

RowAction actionForMarker(const QString& marker) {
    if (marker == QLatin1String("-->")) return RowAction::CopyToRight;
    if (marker == QLatin1String("<--")) return RowAction::CopyToLeft;
    if (marker == QLatin1String("X->")) return RowAction::DeleteRight;
    if (marker == QLatin1String("<-X")) return RowAction::DeleteLeft;
    if (marker == QLatin1String("XX")) return RowAction::DeleteBoth;
    return RowAction::None;
}

QString markerForMenuItem(qint16 index) {
    switch (index) {
        case 1:
            return QStringLiteral("-->");
        case 2:
            return QStringLiteral("<--");
        case 4:
            return QStringLiteral("X->");
        case 5:
            return QStringLiteral("<-X");
        case 6:
            return QStringLiteral("XX");
        case 8:
            return QStringLiteral("][");
        default:
            return {};
    }
}

}  // namespace kestrama
