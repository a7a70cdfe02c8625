#include <QApplication>

#include "platform/qt/german_translation.h"
#include "support/test_runner.h"

// Window tests: a real application object, with Qt's German texts as the program loads them.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    kestrama::installGermanTranslation(app);
    return kestrama::testing::runRegisteredTests(argc, argv);
}
