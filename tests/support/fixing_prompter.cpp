/*
 * Lets a test change files before each scripted answer, and aborts once twenty boxes have been
 * asked.
 */
#include "support/fixing_prompter.h"

namespace kestrama::testing {

MessageAnswer FixingPrompter::ask(const MessageRequest& request) {
    if (beforeAnswer) beforeAnswer(int(answers.asked.size()) + 1);
    if (answers.asked.size() >= 20) return MessageAnswer::Abort;
    return answers.ask(request);
}

}  // namespace kestrama::testing
