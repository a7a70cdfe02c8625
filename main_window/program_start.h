#pragma once

#include <QByteArray>
#include <memory>

#include "main_window/form1.h"
#include "shell/command_line.h"

namespace kestrama {

// The whole program: reads the command line, answers --help, --version and usage errors
// without a window (and without a display), otherwise opens the main window with the
// folders given and runs until its last window closes. Returns the exit status.
int runProgram(int argc, char* argv[]);

// Opens and shows the main window. As soon as the event loop runs, the folders of the
// command line arrive as a drop on the left and then on the right half of the list would:
// same checks, boxes, fill and status texts, and after the right one the immediate
// comparison when it is switched on. Relative folders are taken from workingDirectory.
std::unique_ptr<Form1> openMainWindow(const CommandLine& line, const QByteArray& workingDirectory,
                                      const PlatformServices& services = {});

}  // namespace kestrama
