#pragma once

#include <QString>

namespace kestrama {

// The desktop clipboard, as far as the program writes to it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Clears the clipboard, then puts text on it as plain text.
    virtual void setPlainText(const QString& text) = 0;
};

}  // namespace kestrama
