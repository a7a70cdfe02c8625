#pragma once

#include <QObject>
#include <functional>
#include <vector>

namespace kestrama::testing {

// Test classes register themselves, so one test program can hold several files of tests;
// the shared main runs them all and fails when any fails.
using TestFactory = std::function<QObject*()>;
std::vector<TestFactory>& registeredTests();

struct TestRegistration {
    explicit TestRegistration(TestFactory factory) {
        registeredTests().push_back(std::move(factory));
    }
};

}  // namespace kestrama::testing

#define KESTRAMA_REGISTER_TEST(Class) \
    static const kestrama::testing::TestRegistration registration_##Class([] { return new Class; })
