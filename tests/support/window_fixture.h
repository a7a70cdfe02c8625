#pragma once

#include <memory>

#include "main_window/form1.h"
#include "support/counting_yield.h"
#include "support/recording_clipboard.h"
#include "support/recording_shell.h"
#include "support/scripted_prompter.h"

namespace kestrama::testing {

// A main window on the test doubles, made afresh for every test function: a test class
// calls init() and cleanup() from its own. The window gets the services named below; a test
// points one elsewhere before init() (null takes the real one; the file layer is the real
// one unless a test gives its own).
class WindowFixture {
public:
    // NoWindow: the test makes the window itself, from services().
    enum Window { Shown, Hidden, NoWindow };

    // Empties the doubles and makes the window; a shown one is exposed before the test goes on.
    void init(Window window = Shown);
    void cleanup();
    // The services the window gets.
    PlatformServices services();

    ScriptedPrompter prompter;
    RecordingShell shell;
    RecordingClipboard clipboard;
    CountingYield yield;
    MessagePrompter* messages = &prompter;
    UiYield* uiYield = &yield;
    DirectoryLister* directories = nullptr;
    ContentReader* contents = nullptr;
    FileOperations* files = nullptr;
    std::unique_ptr<Form1> form;
};

}  // namespace kestrama::testing
