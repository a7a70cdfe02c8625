#pragma once

#include "platform/message_prompter.h"

class QWidget;

namespace kestrama {

// Shows a QMessageBox with German button texts, whatever translation is loaded.
class QtMessagePrompter final : public MessagePrompter {
public:
    explicit QtMessagePrompter(QWidget* parent) : parent_(parent) {}
    MessageAnswer ask(const MessageRequest& request) override;

private:
    QWidget* parent_;
};

}  // namespace kestrama
