/*
 * Checks that HOME lies under the temp folder and that ScopedTempHome points XDG_CONFIG_HOME into
 * its own folder.
 */
#include <QDir>

#include <gtest/gtest.h>

#include "support/TestEnvironment.h"

TEST(TestHarness, HomeIsIsolated)
{
    const QString home = qEnvironmentVariable("HOME");
    EXPECT_TRUE(home.startsWith(QDir::tempPath())) << home.toStdString();
    ScopedTempHome scoped;
    EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_HOME"), scoped.path() + QStringLiteral("/.config"));
}
