#pragma once

// Every test area is one program holding the QtTest classes of all its files
// (tests/<area>/test_*.cpp), so that each area links once. QTEST_MAIN and its
// kin are redefined here to register the class with that program's shared
// main (support/test_main.cpp) instead of defining a main of their own; a test
// file keeps ending with the macro as in any QtTest program. This header comes
// in through the tests' precompiled header, before the file's own includes.

#include <QtTest>

namespace test {

// What the class runs under, as the QtTest macro it was registered with says.
enum class AppKind {
    None,     // QTEST_APPLESS_MAIN
    Core,     // QTEST_GUILESS_MAIN: QCoreApplication
    Widgets,  // QTEST_MAIN: QApplication
};

struct TestClassEntry {
    const char* name;  // the class name
    const char* file;  // the source file, for QFINDTESTDATA
    AppKind app;
    QObject* (*create)();
    void (*initMain)();
};

// Adds a class to the program's list; called by the macros below during
// static initialisation. Answers true.
bool registerTestClass(const TestClassEntry& entry);

}  // namespace test

// clang-format off
#define VELTRONA_REGISTER_TEST_CLASS(TestObject, kind)                                 \
    [[maybe_unused]] static const bool veltronaTestClassRegistered_##TestObject =      \
        ::test::registerTestClass({#TestObject, __FILE__, kind,                        \
                                   []() -> QObject* { return new TestObject; },        \
                                   &QTest::Internal::callInitMain<TestObject>});
// clang-format on

#undef QTEST_MAIN
#define QTEST_MAIN(TestObject) VELTRONA_REGISTER_TEST_CLASS(TestObject, ::test::AppKind::Widgets)
#undef QTEST_GUILESS_MAIN
#define QTEST_GUILESS_MAIN(TestObject) \
    VELTRONA_REGISTER_TEST_CLASS(TestObject, ::test::AppKind::Core)
#undef QTEST_APPLESS_MAIN
#define QTEST_APPLESS_MAIN(TestObject) \
    VELTRONA_REGISTER_TEST_CLASS(TestObject, ::test::AppKind::None)
