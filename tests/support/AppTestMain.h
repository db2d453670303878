#pragma once

#include "support/TestEnvironment.h"
#include "ui/shell/ApplicationSetup.h"

#include <QApplication>
#include <QTest>

// A QtTest main() for tests that start the application: the environment first, then the
// application object made the one way the binary makes it.
#define MIRAVEL_APP_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestEnvironment environment;                                                               \
        const std::unique_ptr<QApplication> app = ApplicationSetup::create(argc, argv);            \
        app->setAttribute(Qt::AA_Use96Dpi, true);                                                  \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
