#include <QCoreApplication>

#include "support/test_runner.h"

// Tests of the runs without a window: no widget library is linked at all.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    return kestrama::testing::runRegisteredTests(argc, argv);
}
