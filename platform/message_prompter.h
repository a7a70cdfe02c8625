#pragma once

#include <QString>

namespace kestrama {

enum class MessageButtons { Ok, YesNo, AbortRetryIgnore };
enum class MessageIcon { None, Information, Warning, Critical };
enum class MessageAnswer { Ok, Yes, No, Abort, Retry, Ignore };

// One modal message box. Lines in the text are separated by a single carriage return.
struct MessageRequest {
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    int defaultButton = 0;  // 0-based position within the button set
    QString title;
};

// Asks the user through a modal box; a test double answers from a script.
class MessagePrompter {
public:
    virtual ~MessagePrompter() = default;
    // Shows the box and returns the button the user pressed.
    virtual MessageAnswer ask(const MessageRequest& request) = 0;
};

// The product name: the title of every box and the window caption.
inline QString productName() {
    return QStringLiteral("Kestrama");
}

// A box of the program, titled with the product name like every one.
inline MessageRequest productBox(const QString& text, MessageIcon icon = MessageIcon::None,
                                 MessageButtons buttons = MessageButtons::Ok,
                                 int defaultButton = 0) {
    return {text, buttons, icon, defaultButton, productName()};
}

}  // namespace kestrama
