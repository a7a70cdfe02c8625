#pragma once

namespace kestrama::testing {

// Runs every registered test class with the command line's options, and the test functions
// named there only in the classes that have them. 0 when all passed.
int runRegisteredTests(int argc, char* argv[]);

}  // namespace kestrama::testing
