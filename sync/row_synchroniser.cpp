#include "sync/row_synchroniser.h"

#include "platform/message_prompter.h"
#include "sync/ensure_dir.h"
#include "sync/sync_actions.h"
#include "sync/sync_messages.h"

namespace kestrama {

namespace {

// A side without a name has the empty path: any operation on it fails and says so.
SidePath sidePath(const QByteArray& root, const QByteArray& name) {
    return name.isEmpty() ? SidePath{} : SidePath{root, name};
}

}  // namespace

RowOutcome RowSynchroniser::carryOut(const SyncRow& row) {
    keep_ = false;
    SidePath left = sidePath(roots_.LeftDir, row.leftName);
    SidePath right = sidePath(roots_.RightDir, row.rightName);
    const bool leftNamed = !row.leftName.isEmpty();
    const bool rightNamed = !row.rightName.isEmpty();

    Step step = Step::Continue;
    switch (actionForMarker(row.marker)) {
        case RowAction::CopyToRight:
            if (!rightNamed) right = {roots_.RightDir, row.leftName};
            step = copy(left, right, rightNamed);
            break;
        case RowAction::CopyToLeft:
            if (!leftNamed) left = {roots_.LeftDir, row.rightName};
            step = copy(right, left, leftNamed);
            break;
        case RowAction::DeleteRight:
            step = remove(right);
            break;
        case RowAction::DeleteLeft:
            step = remove(left);
            break;
        case RowAction::DeleteBoth:
            step = remove(left);
            if (step == Step::Continue) step = remove(right);
            break;
        case RowAction::None:
            break;
    }
    if (step == Step::Abort) return RowOutcome::Abort;
    return keep_ ? RowOutcome::Keep : RowOutcome::Remove;
}

RowSynchroniser::Step RowSynchroniser::copy(const SidePath& source, const SidePath& target,
                                            bool targetNamed) {
    FileIdentity placeholder;
    // Its failure is not reported by itself: the copy that follows fails and is.
    AAF::EnsureDir(files_, target, placeholder);
    // Into a side the user saw empty, a file that stands there by now is never replaced.
    const ExistingTarget rule = targetNamed ? ExistingTarget::Replace : ExistingTarget::Refuse;
    // A retry repeats only the copy, without EnsureDir.
    return untilDone(
        [&] {
            const FileResult copied = files_.copyFile(
                source, target, placeholder.isValid() ? ExistingTarget::ReplacePlaceholder : rule,
                placeholder);
            if (!copied.ok() && placeholder.isValid()) {
                // Left behind, the empty file would be the newest at the next drop, and the age
                // comparison would propose copying it over the good original.
                files_.removeFile(target, placeholder);
                placeholder = {};
            }
            return copied;
        },
        copyFailureText(source.full(), target.full()));
}

RowSynchroniser::Step RowSynchroniser::remove(const SidePath& file) {
    return untilDone([&] { return files_.removeFile(file); }, deleteFailureText(file.full()));
}

RowSynchroniser::Step RowSynchroniser::untilDone(const std::function<FileResult()>& operation,
                                                 const QString& detail) {
    for (;;) {
        if (operation().ok()) return Step::Continue;
        switch (prompter_.ask(syncErrorBox(detail))) {
            case MessageAnswer::Retry:
                keep_ = false;
                continue;
            case MessageAnswer::Ignore:
                keep_ = true;
                return Step::Continue;
            default:
                return Step::Abort;  // Abort, or a box closed without an answer
        }
    }
}

}  // namespace kestrama
