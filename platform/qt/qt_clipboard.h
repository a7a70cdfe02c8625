/*
 * Clipboard implementation backed by Qt's application clipboard.
 */
#pragma once

#include "platform/clipboard.h"

namespace kestrama {

class QtClipboard final : public Clipboard {
public:
    void setPlainText(const QString& text) override;
};

}  // namespace kestrama
