#include <QByteArray>
#include <QMetaMethod>
#include <QTest>
#include <cstdio>
#include <memory>
#include <vector>

#include "support/test_registry.h"
#include "support/test_runner.h"

namespace kestrama::testing {

std::vector<TestFactory>& registeredTests() {
    static std::vector<TestFactory> tests;
    return tests;
}

namespace {

// QTest's options that take the next argument as their value.
bool takesValue(const QByteArray& option) {
    static const char* const withValue[] = {
        "-o",      "-maxwarnings",  "-eventdelay",   "-keydelay",    "-mousedelay", "-iterations",
        "-median", "-minimumvalue", "-minimumtotal", "-perfcounter", "-seed"};
    for (const char* name : withValue)
        if (option == name) return true;
    return false;
}

// The command line split into QTest's options and the test functions asked for by name
// ("function" or "function:tag").
struct TestArguments {
    std::vector<char*> options;  // argv[0] first
    std::vector<char*> functions;
};

TestArguments splitArguments(int argc, char* argv[]) {
    TestArguments split;
    split.options.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (!arg.startsWith('-')) {
            split.functions.push_back(argv[i]);
            continue;
        }
        split.options.push_back(argv[i]);
        if (takesValue(arg) && i + 1 < argc) split.options.push_back(argv[++i]);
    }
    return split;
}

bool hasTestFunction(const QObject& test, const char* function) {
    QByteArray name(function);
    if (const qsizetype colon = name.indexOf(':'); colon >= 0) name.truncate(colon);
    const QMetaObject* meta = test.metaObject();
    for (int m = meta->methodOffset(); m < meta->methodCount(); ++m)
        if (meta->method(m).name() == name) return true;
    return false;
}

}  // namespace

// Several test classes share one program. Test functions named on the command line go only
// to the class that has them, so `test_sync someFunction` runs just that function.
int runRegisteredTests(int argc, char* argv[]) {
    const TestArguments arguments = splitArguments(argc, argv);
    int failed = 0;
    bool anyRan = false;
    for (const auto& factory : registeredTests()) {
        std::unique_ptr<QObject> test(factory());
        std::vector<char*> args = arguments.options;
        for (char* function : arguments.functions)
            if (hasTestFunction(*test, function)) args.push_back(function);
        if (!arguments.functions.empty() && args.size() == arguments.options.size()) continue;
        anyRan = true;
        failed += QTest::qExec(test.get(), int(args.size()), args.data());
    }
    if (!anyRan) {
        std::fputs("No test class has the test functions asked for.\n", stderr);
        return 1;
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace kestrama::testing
