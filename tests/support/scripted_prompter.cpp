/*
 * Records every request in asked, then answers from the front of the script, falling back to the
 * box's default button once the script is empty.
 */
#include "support/scripted_prompter.h"

namespace kestrama::testing {

MessageAnswer ScriptedPrompter::ask(const MessageRequest& request) {
    asked << request;
    if (!answers_.empty()) {
        const MessageAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    switch (request.buttons) {
        case MessageButtons::YesNo:
            // A default button of 1 picks No, any other picks Yes.
            return request.defaultButton == 1 ? MessageAnswer::No : MessageAnswer::Yes;
        case MessageButtons::AbortRetryIgnore: {
            const MessageAnswer set[] = {MessageAnswer::Abort, MessageAnswer::Retry,
                                         MessageAnswer::Ignore};
            // The default is clamped, so 5 answers Ignore and -1 answers Abort.
            return set[qBound(0, request.defaultButton, 2)];
        }
        case MessageButtons::Ok:
            break;
    }
    return MessageAnswer::Ok;
}

}  // namespace kestrama::testing
