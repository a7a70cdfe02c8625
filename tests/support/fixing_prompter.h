#pragma once

#include <functional>

#include "platform/message_prompter.h"
#include "support/scripted_prompter.h"

namespace kestrama::testing {

// The scripted answers, with a chance to change the files before an answer is given (the
// user fixing the cause before pressing Retry). Stops a run that keeps failing.
class FixingPrompter final : public MessagePrompter {
public:
    MessageAnswer ask(const MessageRequest& request) override;

    ScriptedPrompter answers;
    std::function<void(int)> beforeAnswer;  // given the number of the box, from 1
};

}  // namespace kestrama::testing
