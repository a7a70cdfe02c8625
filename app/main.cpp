/*
 * Passes the command line to runProgram and exits with its result.
 */
#include "main_window/program_start.h"

int main(int argc, char* argv[]) {
    return kestrama::runProgram(argc, argv);
}
