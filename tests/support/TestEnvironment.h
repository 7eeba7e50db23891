#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Helpers every test executable shares: isolated home folders and process-wide set-up hooks.
class TestEnvironment
{
public:
    // Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME into `dir` (created as needed).
    static void PointHomeTo(const QString &dir);

    // Registers work that must run once per process before the first test, after the
    // QApplication exists (for example lowering the key-derivation cost of encrypted files).
    // Use a static initialiser: `static const bool registered = TestEnvironment::AddProcessHook(...)`.
    static bool AddProcessHook(std::function<void()> hook);
    static void RunProcessHooks();
};

// A temp dir that is also the home of the process while it lives; the previous home is restored.
class ScopedTempHome
{
public:
    ScopedTempHome();
    ~ScopedTempHome();
    QString path() const { return _dir.path(); }
    QString filePath(const QString &name) const { return _dir.filePath(name); }

private:
    QTemporaryDir _dir;
    QByteArray _oldHome, _oldConfig, _oldData;
};

// Waits, processing events, until `predicate` holds or `timeoutMs` passes.
bool WaitUntil(const std::function<bool()> &predicate, int timeoutMs = 5000);
