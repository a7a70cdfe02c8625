#include <QApplication>
#include <QTest>
#include <memory>

#include "platform/german_translation.h"
#include "support/test_registry.h"

namespace kestrama::testing {

std::vector<TestFactory>& registeredTests() {
    static std::vector<TestFactory> tests;
    return tests;
}

}  // namespace kestrama::testing

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    kestrama::installGermanTranslation(app);
    int failed = 0;
    for (const auto& factory : kestrama::testing::registeredTests()) {
        std::unique_ptr<QObject> test(factory());
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
