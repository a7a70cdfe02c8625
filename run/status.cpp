/*
 * Passes status text and the compare button's state to the run view.
 */
#include "run/status.h"

#include "run/run_view.h"

namespace common {

void SetStatus(kestrama::RunView& view, qint16 panel, const QString& text) {
    // Only non-empty text in panel 2 gets the prefix, so clearing panel 2 leaves it blank.
    if (!text.isEmpty() && panel == 2)
        view.setPanelText(2, QStringLiteral("Status: ") + text);
    else
        view.setPanelText(panel, text);
}

void EnableCompareBtn(kestrama::RunView& view, bool enabled) {
    view.setCompareButtonEnabled(enabled);
}

}  // namespace common
