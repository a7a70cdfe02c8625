#pragma once

#include <QByteArray>

#include "list/comparison_list.h"
#include "list/side.h"
#include "platform/posix/posix_content_reader.h"
#include "platform/posix/posix_directory_lister.h"
#include "platform/posix/posix_file_operations.h"
#include "run/root_paths.h"
#include "run/run_context.h"
#include "run/run_guard.h"
#include "run/run_settings.h"
#include "support/counting_yield.h"
#include "support/recording_clipboard.h"
#include "support/recording_run_view.h"
#include "support/scripted_prompter.h"
#include "support/temp_tree.h"

namespace kestrama::testing {

// Everything a run needs, without a window: the list, the run guard, roots on two real
// temporary folders, the recording doubles and the real POSIX file layer. A test may
// replace a collaborator by pointing the matching member pointer elsewhere before it
// takes the context.
class RunFixture {
public:
    RunFixture();

    RunContext context();

    // Drops a folder on one side of the list, as the window hands a drop to the run.
    void drop(const QByteArray& folder, Side side);
    void dropLeft(const QByteArray& folder) { drop(folder, Side::Left); }
    void dropRight(const QByteArray& folder) { drop(folder, Side::Right); }
    // Drops both trees' roots.
    void dropBoth();

    // Appends a row (see the free addRow).
    int addRow(const QByteArray& leftName, const QByteArray& rightName,
               const QString& marker = QString(), const char* leftStamp = "",
               const char* rightStamp = "");

    TempTree left;
    TempTree right;
    ComparisonList list;
    RunGuard guard;
    kestrama::RootPaths roots;
    ScriptedPrompter prompter;
    RecordingClipboard clipboard;
    CountingYield yield;
    RecordingRunView view;
    // The window's settings as the runs get them.
    RunSettings settings;
    SpeedSetting speed;
    PosixDirectoryLister posixDirectories;
    PosixContentReader posixContents;
    PosixFileOperations posixFiles;

    MessagePrompter* messages = &prompter;
    DirectoryLister* directories = &posixDirectories;
    ContentReader* contents = &posixContents;
    FileOperations* files = &posixFiles;
};

}  // namespace kestrama::testing
