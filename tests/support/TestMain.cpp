#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TestEnvironment.h"

// Shared main of every test executable. Discovery runs the executables outside CTest's
// environment, so the platform and the home folders are pinned here as well.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    // No test may touch the real home: the whole process runs in a throw-away one.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quorvell-test-home-XXXXXX"));
    TestEnvironment::PointHomeTo(home.path());

    // Tests expect English texts and en-US number formats unless they switch the culture.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    TestEnvironment::RunProcessHooks();
    return RUN_ALL_TESTS();
}
