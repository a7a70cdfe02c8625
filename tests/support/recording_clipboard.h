#pragma once

#include <QStringList>

#include "platform/clipboard.h"

namespace kestrama::testing {

// Keeps what a run put on the clipboard, for tests without a display.
class RecordingClipboard final : public Clipboard {
public:
    void setPlainText(const QString& text) override { texts << text; }
    QString text() const { return texts.isEmpty() ? QString() : texts.last(); }

    QStringList texts;
};

}  // namespace kestrama::testing
