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

bool deletes(const SyncRow& row) {
    const RowAction action = actionOf(row.marker);
    return action == RowAction::DeleteRight || action == RowAction::DeleteLeft ||
           action == RowAction::DeleteBoth;
}

bool mayDestroy(const SyncRow& row) {
    switch (actionOf(row.marker)) {
        case RowAction::CopyToRight:
            return !row.name[Side::Right].isEmpty();
        case RowAction::CopyToLeft:
            return !row.name[Side::Left].isEmpty();
        case RowAction::DeleteRight:
        case RowAction::DeleteLeft:
        case RowAction::DeleteBoth:
            return true;
        case RowAction::None:
            return false;
    }
    return true;
}

RowOutcome RowSynchroniser::carryOut(const SyncRow& row, std::unique_ptr<PendingCopy>& pending) {
    pending.reset();
    // Beside the run no copy waits for a group: nothing would name it there.
    std::unique_ptr<PendingCopy>* const waiting = noted_ ? nullptr : &pending;
    bool keep = false;
    BySide<SidePath> paths;
    for (const Side side : kSides)
        paths[side] =
            sidePath(roots_.root(side), roots_.identity(side), row.name[side], row.seen[side]);
    // Into a side the user saw empty, a file that stands there by now is never replaced:
    // the copy goes to the source's name there.
    const auto copyTo = [&](Side target) {
        const Side source = otherSide(target);
        const bool targetNamed = !row.name[target].isEmpty();
        if (!targetNamed)
            paths[target] = {roots_.root(target), row.name[source], roots_.identity(target), 0};
        return copy(paths[source], paths[target],
                    targetNamed ? ExistingTarget::Replace : ExistingTarget::Refuse, keep, waiting);
    };
    // A one-sided delete keeps the entry the other side shows too.
    const auto removeOn = [&](Side side) {
        return remove(paths[side], &paths[otherSide(side)], keep);
    };

    Step step = Step::Continue;
    switch (actionOf(row.marker)) {
        case RowAction::CopyToRight:
            step = copyTo(Side::Right);
            break;
        case RowAction::CopyToLeft:
            step = copyTo(Side::Left);
            break;
        case RowAction::DeleteRight:
            step = removeOn(Side::Right);
            break;
        case RowAction::DeleteLeft:
            step = removeOn(Side::Left);
            break;
        case RowAction::DeleteBoth:
            step = remove(paths[Side::Left], nullptr, keep);
            if (step == Step::Continue) step = remove(paths[Side::Right], nullptr, keep);
            break;
        case RowAction::None:
            break;
    }
    given_.clear();
    nextGiven_ = 0;
    if (step == Step::Abort) return RowOutcome::Abort;
    if (step == Step::Pending) return RowOutcome::Pending;
    return keep ? RowOutcome::Keep : RowOutcome::Remove;
}

RowOutcome RowSynchroniser::finish(PendingCopy& pending) {
    Attempt published{pending.prepared->publish(), {}};
    pending.prepared.reset();  // an unpublished copy's hidden file goes with it
    if (published.result.ok()) return RowOutcome::Remove;
    takeBack(pending.target, pending.made, published);
    bool keep = false;
    const Step step = untilDone(
        [&](bool firstTry) {
            if (firstTry) return published;
            return tryCopy(pending.source, pending.target, pending.rule, nullptr);
        },
        [&] { return copyFailureText(pending.source.full(), pending.target.full()); }, keep);
    if (step == Step::Abort) return RowOutcome::Abort;
    return keep ? RowOutcome::Keep : RowOutcome::Remove;
}

void RowSynchroniser::giveUp(PendingCopy& pending) {
    pending.prepared.reset();  // its hidden file first, so that its folders can go empty
    Attempt dropped{FileResult::refused(FailureCause::Abandoned, pending.target.full()), {}};
    takeBack(pending.target, pending.made, dropped);
}

RowSynchroniser::Step RowSynchroniser::copy(const SidePath& source, const SidePath& target,
                                            ExistingTarget rule, bool& keep,
                                            std::unique_ptr<PendingCopy>* pending) {
    // A retry runs EnsureDir again (a failure took back what it made), and copies at once:
    // only the first try may leave its copy to the group's flush.
    const Step step = untilDone(
        [&](bool firstTry) { return tryCopy(source, target, rule, firstTry ? pending : nullptr); },
        [&] { return copyFailureText(source.full(), target.full()); }, keep);
    return step == Step::Continue && pending && *pending ? Step::Pending : step;
}

RowSynchroniser::Attempt RowSynchroniser::tryCopy(const SidePath& source, const SidePath& target,
                                                  ExistingTarget rule,
                                                  std::unique_ptr<PendingCopy>* pending) {
    EnsuredTarget made = AAF::EnsureDir(files_, source, target);
    const FileIdentity placeholder = made.placeholder;
    const ExistingTarget existing =
        placeholder.isValid() ? ExistingTarget::ReplacePlaceholder : rule;
    Attempt attempt{made.result, {}};
    std::unique_ptr<PreparedCopy> prepared;
    if (attempt.result.ok() && pending)
        attempt.result =
            files_.prepareCopy(source, target, existing, placeholder, copyProgress_, prepared);
    else if (attempt.result.ok())
        attempt.result = files_.copyFile(source, target, existing, placeholder, copyProgress_);
    if (attempt.result.ok() && prepared)
        *pending = std::make_unique<PendingCopy>(
            PendingCopy{source, target, rule, std::move(prepared), std::move(made)});
    else if (!attempt.result.ok())
        takeBack(target, made, attempt);
    return attempt;
}

// The empty file would stand where the user saw none, in folders the user never made.
// (Dated to the epoch, it would never pass for newer than the original.)
void RowSynchroniser::takeBack(const SidePath& target, const EnsuredTarget& made,
                               Attempt& attempt) {
    const FileResult removed = undoEnsureDir(files_, target, made, attempt.result, foldersLater_);
    if (!removed.ok()) attempt.furtherReason = leftoverPlaceholderReason(removed);
}

RowSynchroniser::Step RowSynchroniser::remove(const SidePath& file, const SidePath* partner,
                                              bool& keep) {
    return untilDone(
        [&](bool) {
            // One folder on both sides: deleting "one side" would delete the only copy.
            if (partner && !partner->relative.isEmpty()) {
                const FileResult distinct = files_.checkDistinctEntries(file, *partner);
                if (!distinct.ok()) return Attempt{distinct, {}};
            }
            return Attempt{files_.removeFile(file), {}};
        },
        [&] { return deleteFailureText(file.full()); }, keep);
}

RowSynchroniser::Step RowSynchroniser::untilDone(const Operation& operation,
                                                 const std::function<QString()>& detail,
                                                 bool& keep) {
    for (bool firstTry = true;; firstTry = false) {
        const bool given = firstTry && nextGiven_ < given_.size();
        const Attempt attempt = given ? given_[nextGiven_++] : operation(firstTry);
        if (noted_ && firstTry) noted_->push_back(attempt);
        if (attempt.result.ok()) return Step::Continue;
        // The program is ending: the copy was given up cleanly, and the run stops with it.
        if (attempt.result.cause == FailureCause::Abandoned) return Step::Abort;
        if (noted_) return Step::Abort;  // the run asks when it takes the row
        if (beforeBox_ && !beforeBox_()) return Step::Abort;
        QStringList reasons{failureReason(attempt.result), attempt.furtherReason};
        reasons.removeAll(QString());
        switch (prompter_.ask(syncErrorBox(detail(), reasons.join(QLatin1Char(' '))))) {
            case MessageAnswer::Retry:
                keep = false;
                continue;
            case MessageAnswer::Ignore:
                keep = true;
                return Step::Continue;
            default:
                return Step::Abort;  // Abort, or a box closed without an answer
        }
    }
}

}  // namespace kestrama
