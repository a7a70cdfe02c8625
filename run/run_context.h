#pragma once

#include <algorithm>
#include <initializer_list>

#include "list/comparison_list.h"
#include "platform/clipboard.h"
#include "platform/content_reader.h"
#include "platform/directory_lister.h"
#include "platform/file_operations.h"
#include "platform/file_system_kind.h"
#include "platform/message_prompter.h"
#include "platform/ui_yield.h"
#include "run/root_paths.h"
#include "run/run_guard.h"
#include "run/run_settings.h"
#include "run/run_view.h"

namespace kestrama {

// Everything a long run works with, handed to it by the main window.
struct RunContext {
    ComparisonList& list;
    RunView& view;
    MessagePrompter& prompter;
    Clipboard& clipboard;
    UiYield& uiYield;
    RunGuard& guard;
    RootPaths& roots;
    DirectoryLister& directories;  // the folder scan
    ContentReader& contents;       // the binary comparison
    FileOperations& files;         // the synchronisation
    const SpeedSetting& speed;     // read at each turn (Pacer)
    RunSettings settings;          // taken as the run starts
    // How many requests a run keeps in flight; 0: as the file systems of the roots ask.
    int requestsInFlight = 0;

    // Gives the user interface a turn; false once the program is ending and the run must
    // start no further work.
    bool yieldToUi() {
        if (uiYield.turnMayBeDue()) uiYield.processPendingEvents();
        return !guard.stopRequested();
    }
    // The requests in flight for a run that works below these roots (native paths).
    int requestsInFlightBelow(std::initializer_list<QByteArray> roots) const {
        if (requestsInFlight > 0) return requestsInFlight;
        int most = 1;
        for (const QByteArray& root : roots)
            most = std::max(most, requestsInFlightFor(fileSystemKindAt(root)));
        return most;
    }
};

}  // namespace kestrama
