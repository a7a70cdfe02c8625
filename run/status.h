#pragma once

#include <QString>

namespace kestrama {
class RunView;
}

namespace common {

// Shows text in status panel 1 or 2; a non-empty text in panel 2 gets the prefix "Status: ".
void SetStatus(kestrama::RunView& view, qint16 panel, const QString& text);
// Enables or disables the compare button.
void EnableCompareBtn(kestrama::RunView& view, bool enabled);

}  // namespace common
