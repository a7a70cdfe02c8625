#pragma once

#include <QList>
#include <deque>

#include "platform/message_prompter.h"

namespace kestrama::testing {

// Records every box the program shows and answers from a script. With the script used
// up, it answers with the box's default button.
class ScriptedPrompter final : public MessagePrompter {
public:
    void script(std::initializer_list<MessageAnswer> answers) {
        answers_.insert(answers_.end(), answers);
    }
    MessageAnswer ask(const MessageRequest& request) override;

    QList<MessageRequest> asked;

private:
    std::deque<MessageAnswer> answers_;
};

}  // namespace kestrama::testing
