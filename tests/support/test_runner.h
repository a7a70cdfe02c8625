#pragma once

namespace kestrama::testing {

// Runs every registered test class with the command line's options, and the test functions
// named there only in the classes that have them. 0 when all passed. "-functions" lists the
// functions of every class; a log file named by "-o" becomes one per class, the class's name
// before its extension, once the program holds more than one class.
int runRegisteredTests(int argc, char* argv[]);

}  // namespace kestrama::testing
