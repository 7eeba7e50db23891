#include "database/KdfIterations.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <sqlcipher/sqlite3.h>

#include "core/General.h"

namespace {
std::mutex mutex;
std::atomic<bool> configured{false};
std::optional<int> testIterations;
int appliedIterations = KdfIterations::Production;

void Trace(General::TraceMask mask, const QString &message)
{
    General::DoTrace(mask, message, true);
}

// The pragma on a throwaway in-memory database sets the default for every later connection.
QString ApplyDefault(int iterations)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString error;
    if (rc == SQLITE_OK) {
        const QByteArray sql = "PRAGMA cipher_default_kdf_iter = " + QByteArray::number(iterations);
        rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    // The text is copied here because it belongs to the handle, which the next line closes.
    if (rc != SQLITE_OK) error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    sqlite3_close(db);
    return error;
}
} // namespace

void KdfIterations::ConfigureDefaultIfNeeded()
{
    if (configured.load(std::memory_order_acquire)) return;
    const std::lock_guard lock(mutex);
    // Another thread may have done the work while this one waited for the lock.
    if (configured.load(std::memory_order_relaxed)) return;
    const int iterations = testIterations.value_or(Production);
    const QString error = ApplyDefault(iterations);
    if (error.isEmpty()) {
        // After a failure this keeps its initial Production, even when a test count was set.
        appliedIterations = iterations;
        Trace(General::TraceMask::Startup,
              QStringLiteral("Set cipher_default_kdf_iter to ") + QString::number(iterations));
    } else {
        Trace(General::TraceMask::SqlErrors,
              QStringLiteral("Failed to set cipher_default_kdf_iter: ") + error);
    }
    configured.store(true, std::memory_order_release);
}

bool KdfIterations::SetForTests(std::optional<int> iterations)
{
    const std::lock_guard lock(mutex);
    if (configured.load(std::memory_order_relaxed)) return false;
    testIterations = iterations;
    return true;
}

std::optional<int> KdfIterations::ForTests()
{
    const std::lock_guard lock(mutex);
    return testIterations;
}

int KdfIterations::Effective()
{
    const std::lock_guard lock(mutex);
    if (configured.load(std::memory_order_relaxed)) return appliedIterations;
    return testIterations.value_or(Production);
}
