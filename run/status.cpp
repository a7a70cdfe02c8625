#include "run/status.h"

#include "platform/run_view.h"

namespace common {

void SetStatus(kestrama::RunView& view, qint16 panel, const QString& text) {
    if (!text.isEmpty() && panel == 2)
        view.setPanelText(2, QStringLiteral("Status: ") + text);
    else
        view.setPanelText(panel, text);
}

void EnableCompareBtn(kestrama::RunView& view, qint16 enabled) {
    view.setCompareButtonEnabled(enabled != 0);
}

}  // namespace common
