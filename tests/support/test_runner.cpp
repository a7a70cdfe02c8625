#include "support/test_runner.h"

#include <QByteArray>
#include <QMetaMethod>
#include <QTest>
#include <cstdio>
#include <memory>
#include <vector>

#include "support/test_registry.h"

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
    std::vector<QByteArray> options;  // argv[0] first
    std::vector<QByteArray> functions;
    // QTest lists the functions of its one class and ends the program: the runner lists
    // those of every class itself.
    bool listFunctions = false;
};

TestArguments splitArguments(int argc, char* argv[]) {
    TestArguments split;
    split.options.emplace_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-functions") {
            split.listFunctions = true;
        } else if (!arg.startsWith('-')) {
            split.functions.push_back(arg);
        } else {
            split.options.push_back(arg);
            if (takesValue(arg) && i + 1 < argc) split.options.emplace_back(argv[++i]);
        }
    }
    return split;
}

// A test function as QTest sees one: a private slot without parameters that is neither a
// data function nor one of the init and cleanup functions.
bool isTestFunction(const QMetaMethod& method) {
    if (method.access() != QMetaMethod::Private || method.methodType() != QMetaMethod::Slot ||
        method.parameterCount() != 0 || method.returnType() != QMetaType::Void)
        return false;
    const QByteArray name = method.name();
    return !name.endsWith("_data") && name != "initTestCase" && name != "cleanupTestCase" &&
           name != "init" && name != "cleanup";
}

// Listed as QTest lists them: one signature a line.
void printTestFunctions(const QObject& test) {
    const QMetaObject* meta = test.metaObject();
    for (int m = 0; m < meta->methodCount(); ++m)
        if (isTestFunction(meta->method(m)))
            std::printf("%s\n", meta->method(m).methodSignature().constData());
}

bool hasTestFunction(const QObject& test, const QByteArray& function) {
    QByteArray name(function);
    if (const qsizetype colon = name.indexOf(':'); colon >= 0) name.truncate(colon);
    const QMetaObject* meta = test.metaObject();
    for (int m = meta->methodOffset(); m < meta->methodCount(); ++m)
        if (meta->method(m).name() == name) return true;
    return false;
}

// "out.xml" becomes "out.Class.xml", "out" "out.Class"; a leading dot starts no extension.
QByteArray logFileOfClass(const QByteArray& file, const char* className) {
    const qsizetype nameStart = file.lastIndexOf('/') + 1;
    const qsizetype dot = file.lastIndexOf('.');
    const qsizetype at = dot > nameStart ? dot : file.size();
    return file.left(at) + '.' + className + file.mid(at);
}

// Every class of the program writes a log file of its own: given the same name, each would
// overwrite the one before. "-o file,format" and "-o file" alike; "-" (standard output)
// stays shared, as the classes' logs follow each other there.
std::vector<QByteArray> optionsOfClass(const std::vector<QByteArray>& options,
                                       const char* className) {
    std::vector<QByteArray> own = options;
    if (registeredTests().size() < 2) return own;
    for (std::size_t i = 1; i + 1 < own.size(); ++i) {
        if (own[i] != "-o") continue;
        QByteArray& value = own[++i];
        const qsizetype comma = value.indexOf(',');  // QTest splits at the first comma
        const QByteArray file = comma < 0 ? value : value.left(comma);
        if (file != "-")
            value = logFileOfClass(file, className) + (comma < 0 ? QByteArray() : value.mid(comma));
    }
    return own;
}

}  // namespace

// Several test classes share one program. Test functions named on the command line go only
// to the class that has them, so `test_sync someFunction` runs just that function.
int runRegisteredTests(int argc, char* argv[]) {
    const TestArguments arguments = splitArguments(argc, argv);
    if (arguments.listFunctions) {
        for (const auto& factory : registeredTests())
            printTestFunctions(*std::unique_ptr<QObject>(factory()));
        return 0;
    }
    int failed = 0;
    bool anyRan = false;
    for (const auto& factory : registeredTests()) {
        std::unique_ptr<QObject> test(factory());
        std::vector<QByteArray> args =
            optionsOfClass(arguments.options, test->metaObject()->className());
        const std::size_t optionCount = args.size();
        for (const QByteArray& function : arguments.functions)
            if (hasTestFunction(*test, function)) args.push_back(function);
        if (!arguments.functions.empty() && args.size() == optionCount) continue;
        anyRan = true;
        std::vector<char*> argvOfClass;
        argvOfClass.reserve(args.size());
        for (QByteArray& arg : args) argvOfClass.push_back(arg.data());
        failed += QTest::qExec(test.get(), int(argvOfClass.size()), argvOfClass.data());
    }
    if (!anyRan) {
        std::fputs("No test class has the test functions asked for.\n", stderr);
        return 1;
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace kestrama::testing
