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
};

// How a row ended: done (leaves the list), skipped by Ignore (stays), or the run stops.
enum class RowOutcome { Remove, Keep, Abort };

// Carries out the action of one row, and on a failure asks the user whether to stop the
// run, repeat the failed operation or skip it.
class RowSynchroniser {
public:
    RowSynchroniser(FileOperations& files, MessagePrompter& prompter,
                    const common::RootPaths& roots)
        : files_(files), prompter_(prompter), roots_(roots) {}

    RowOutcome carryOut(const SyncRow& row);

private:
    enum class Step { Continue, Abort };

    Step copy(const SidePath& source, const SidePath& target, bool targetNamed);
    Step remove(const SidePath& file);
    // Runs the operation until it succeeds or the user skips it or stops the run.
    Step untilDone(const std::function<FileResult()>& operation, const QString& detail);

    FileOperations& files_;
    MessagePrompter& prompter_;
    const common::RootPaths& roots_;
    bool keep_ = false;  // set by Ignore, cleared by Retry: the row stays in the list
};

}  // namespace kestrama
