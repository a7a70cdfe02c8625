#pragma once

#include <memory>

#include "main_window/form1.h"
#include "support/counting_yield.h"
#include "support/recording_clipboard.h"
#include "support/recording_shell.h"
#include "support/scripted_prompter.h"

namespace kestrama::testing {

// A main window on the test doubles, made afresh for every test function: a test class
// calls init() and cleanup() from its own. The file layer is the real one unless a test
// points a member pointer elsewhere before init().
class WindowFixture {
public:
    // Makes the window; shown, it is exposed before the test goes on.
    void init(bool shown = true);
    void cleanup();

    ScriptedPrompter prompter;
    RecordingShell shell;
    RecordingClipboard clipboard;
    CountingYield yield;
    MessagePrompter* messages = &prompter;
    DirectoryLister* directories = nullptr;
    ContentReader* contents = nullptr;
    FileOperations* files = nullptr;
    std::unique_ptr<Form1> form;
};

}  // namespace kestrama::testing
