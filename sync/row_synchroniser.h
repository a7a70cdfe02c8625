#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "comparison/root_paths.h"
#include "platform/file_operations.h"

namespace kestrama {

class MessagePrompter;

// What the run reads of a row: copies, since the list may change while a box is open.
struct SyncRow {
    QString marker;
    QByteArray leftName;
    QByteArray rightName;
    FileFingerprint leftSeen = 0;  // what the drop read of each file (0: nothing)
    FileFingerprint rightSeen = 0;
};

// How a row ended: done (leaves the list), skipped by Ignore (stays), or the run stops.
enum class RowOutcome { Remove, Keep, Abort };

// Carries out the action of one row, and on a failure asks the user whether to stop the
// run, repeat the failed operation or skip it. It destroys only what the drop saw: a file
// is replaced or deleted only while it is still what the drop read, below a root that is
// still the folder dropped there, and a one-sided delete never removes the entry that the
// other side shows too.
class RowSynchroniser {
public:
    RowSynchroniser(FileOperations& files, MessagePrompter& prompter, const RootPaths& roots,
                    CopyProgress* copyProgress = nullptr)
        : files_(files), prompter_(prompter), roots_(roots), copyProgress_(copyProgress) {}

    RowOutcome carryOut(const SyncRow& row);

private:
    enum class Step { Continue, Abort };
    // One try of an operation: its result, and a further cause for the box to name.
    struct Attempt {
        FileResult result;
        QString furtherReason;
    };

    Step copy(const SidePath& source, const SidePath& target, bool targetNamed);
    Step remove(const SidePath& file, const SidePath* otherSide);
    // Runs the operation until it succeeds or the user skips it or stops the run.
    Step untilDone(const std::function<Attempt()>& operation, const QString& detail);

    FileOperations& files_;
    MessagePrompter& prompter_;
    const RootPaths& roots_;
    CopyProgress* copyProgress_;
    bool keep_ = false;  // set by Ignore, cleared by Retry: the row stays in the list
};

}  // namespace kestrama
