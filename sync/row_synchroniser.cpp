#include "sync/row_synchroniser.h"

#include <QStringList>

#include "platform/message_prompter.h"
#include "sync/ensure_dir.h"
#include "sync/failure_reason.h"
#include "sync/sync_actions.h"
#include "sync/sync_messages.h"

namespace kestrama {

namespace {

// A side without a name has the empty path: any operation on it fails and says so.
SidePath sidePath(const QByteArray& root, const FileIdentity& rootIdentity, const QByteArray& name,
                  FileFingerprint seen) {
    return name.isEmpty() ? SidePath{} : SidePath{root, name, rootIdentity, seen};
}

}  // namespace

RowOutcome RowSynchroniser::carryOut(const SyncRow& row) {
    keep_ = false;
    const FileIdentity& leftRoot = roots_.LeftDirIdentity;
    const FileIdentity& rightRoot = roots_.RightDirIdentity;
    SidePath left = sidePath(roots_.LeftDir, leftRoot, row.leftName, row.leftSeen);
    SidePath right = sidePath(roots_.RightDir, rightRoot, row.rightName, row.rightSeen);
    const bool leftNamed = !row.leftName.isEmpty();
    const bool rightNamed = !row.rightName.isEmpty();

    Step step = Step::Continue;
    switch (actionForMarker(row.marker)) {
        case RowAction::CopyToRight:
            if (!rightNamed) right = {roots_.RightDir, row.leftName, rightRoot, 0};
            step = copy(left, right, rightNamed);
            break;
        case RowAction::CopyToLeft:
            if (!leftNamed) left = {roots_.LeftDir, row.rightName, leftRoot, 0};
            step = copy(right, left, leftNamed);
            break;
        case RowAction::DeleteRight:
            step = remove(right, &left);
            break;
        case RowAction::DeleteLeft:
            step = remove(left, &right);
            break;
        case RowAction::DeleteBoth:
            step = remove(left, nullptr);
            if (step == Step::Continue) step = remove(right, nullptr);
            break;
        case RowAction::None:
            break;
    }
    if (step == Step::Abort) return RowOutcome::Abort;
    return keep_ ? RowOutcome::Keep : RowOutcome::Remove;
}

RowSynchroniser::Step RowSynchroniser::copy(const SidePath& source, const SidePath& target,
                                            bool targetNamed) {
    // Into a side the user saw empty, a file that stands there by now is never replaced.
    const ExistingTarget rule = targetNamed ? ExistingTarget::Replace : ExistingTarget::Refuse;
    // A retry runs EnsureDir again: a failure took back what it made.
    return untilDone(
        [&] {
            const EnsuredTarget made = AAF::EnsureDir(files_, source, target);
            const FileIdentity& placeholder = made.placeholder;
            Attempt attempt{made.result, {}};
            if (attempt.result.ok())
                attempt.result = files_.copyFile(
                    source, target,
                    placeholder.isValid() ? ExistingTarget::ReplacePlaceholder : rule, placeholder,
                    copyProgress_);
            if (!attempt.result.ok()) {
                // The empty file would stand where the user saw none, in folders the user never
                // made. (Dated to the epoch, it would never pass for newer than the original.)
                const FileResult removed = undoEnsureDir(files_, target, made, attempt.result);
                if (!removed.ok()) attempt.furtherReason = leftoverPlaceholderReason(removed);
            }
            return attempt;
        },
        copyFailureText(source.full(), target.full()));
}

RowSynchroniser::Step RowSynchroniser::remove(const SidePath& file, const SidePath* otherSide) {
    return untilDone(
        [&] {
            // One folder on both sides: deleting "one side" would delete the only copy.
            if (otherSide && !otherSide->relative.isEmpty()) {
                const FileResult distinct = files_.checkDistinctEntries(file, *otherSide);
                if (!distinct.ok()) return Attempt{distinct, {}};
            }
            return Attempt{files_.removeFile(file), {}};
        },
        deleteFailureText(file.full()));
}

RowSynchroniser::Step RowSynchroniser::untilDone(const std::function<Attempt()>& operation,
                                                 const QString& detail) {
    for (;;) {
        const Attempt attempt = operation();
        if (attempt.result.ok()) return Step::Continue;
        // The program is ending: the copy was given up cleanly, and the run stops with it.
        if (attempt.result.cause == FailureCause::Abandoned) return Step::Abort;
        QStringList reasons{failureReason(attempt.result), attempt.furtherReason};
        reasons.removeAll(QString());
        switch (prompter_.ask(syncErrorBox(detail, reasons.join(QLatin1Char(' '))))) {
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
