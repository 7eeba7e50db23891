/*
 * Redirects the home folders through environment variables, keeps the hooks that static
 * initialisers register until main runs them, and waits by letting Qt process events.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QTest>

#include <vector>

namespace {
std::vector<std::function<void()>> &Hooks()
{
    // Built on first use: static initialisers in other translation units may call AddProcessHook
    // before a global defined here would be constructed.
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
} // namespace

void TestEnvironment::PointHomeTo(const QString &dir)
{
    QDir().mkpath(dir + QStringLiteral("/.config"));
    QDir().mkpath(dir + QStringLiteral("/.local/share"));
    qputenv("HOME", dir.toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (dir + QStringLiteral("/.local/share")).toUtf8());
}

bool TestEnvironment::AddProcessHook(std::function<void()> hook)
{
    Hooks().push_back(std::move(hook));
    return true;
}

void TestEnvironment::RunProcessHooks()
{
    // Hooks run in the order they were added. A hook must not add another, as growing the vector
    // would invalidate this loop's iterators.
    for (auto &hook : Hooks())
        hook();
}

ScopedTempHome::ScopedTempHome()
    : _oldHome(qgetenv("HOME")), _oldConfig(qgetenv("XDG_CONFIG_HOME")), _oldData(qgetenv("XDG_DATA_HOME"))
{
    TestEnvironment::PointHomeTo(_dir.path());
}

ScopedTempHome::~ScopedTempHome()
{
    qputenv("HOME", _oldHome);
    qputenv("XDG_CONFIG_HOME", _oldConfig);
    qputenv("XDG_DATA_HOME", _oldData);
}

bool WaitUntil(const std::function<bool()> &predicate, int timeoutMs)
{
    return QTest::qWaitFor(predicate, timeoutMs);
}
