#pragma once

#include <QException>
#include <QFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <exception>
#include <mutex>
#include <type_traits>
#include <utility>

// Starts a job on Qt's global pool, as QtConcurrent::run does, with its hand-offs made visible to
// a race checker: Qt's pool and futures pass the job's input and its outcome through Qt's own
// locks, which a checker cannot see into (Qt is not instrumented). What the caller made before
// the start reaches the job through a lock held while the job is handed to the pool; the job's
// result or error is stored before a release that UiContinuation::Then acquires (Taken) where it
// delivers it on the UI thread.
namespace BackgroundJob {

namespace Detail {
std::mutex &StartLock();
std::atomic<unsigned> &Ended();
} // namespace Detail

// Pairs with the release at every job's end: what a job did before it ended is seen after this.
inline void Taken() noexcept
{
    (void)Detail::Ended().load(std::memory_order_acquire);
}

// `job()` on a pool thread; its result or exception reaches the future as with QtConcurrent::run
// (an exception that is no QException comes wrapped in a QUnhandledException).
template <typename Job>
auto Run(Job job) -> QFuture<std::invoke_result_t<Job &>>
{
    using T = std::invoke_result_t<Job &>;
    // Held until the pool has the job: the job takes it first, so everything before this and the
    // copy of `job` itself happen before the job runs.
    const std::lock_guard start(Detail::StartLock());
    return QtConcurrent::run([job = std::move(job)](QPromise<T> &promise) mutable {
        {
            const std::lock_guard started(Detail::StartLock());
        }
        try {
            if constexpr (std::is_void_v<T>)
                job();
            else
                promise.addResult(job());
        } catch (QException &e) {
            promise.setException(e);
        } catch (...) {
            promise.setException(QUnhandledException(std::current_exception()));
        }
        Detail::Ended().fetch_add(1, std::memory_order_acq_rel);
    });
}

} // namespace BackgroundJob
