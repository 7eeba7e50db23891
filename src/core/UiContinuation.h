#pragma once

#include <QException>
#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <exception>
#include <type_traits>
#include <utility>

#include "core/BackgroundJob.h"

// Hands a worker's outcome to an object on the UI thread that may be gone by the time the worker
// ends (a closed window, a dismissed dialog).
//
// QFuture::then(context, fn) needs its context to outlive the future (when the context dies first,
// Qt asserts in a debug build and silently drops the continuation in a release build), and it runs
// nothing for a future that ends cancelled. Here a watcher that is a child of the receiver waits
// for the future: what runs is destroyed with the receiver if that goes first (so what it holds
// goes when the receiver goes, never at the application's end). The worker itself is not stopped:
// what it uses must not belong to the receiver.
namespace UiContinuation {

// The object the hand-overs run on: made on first use, moved to the application's thread, never
// deleted.
QObject *Context();

// Called when `failed` itself throws: the error goes to the trace, never into the event loop.
void TraceLostError(std::exception_ptr error) noexcept;

namespace Detail {
template <typename T, typename Done, typename Failed>
class Pending : public QObject
{
public:
    Pending(QObject *receiver, Done done, Failed failed)
        : QObject(receiver), DoneWork(std::move(done)), FailedWork(std::move(failed))
    {
    }
    QFutureWatcher<T> Watcher;
    Done DoneWork;
    Failed FailedWork;
};
} // namespace Detail

// Runs on the UI thread, if `receiver` still lives when `future` ends:
// - `done(result)` (`done()` for a QFuture<void>) when it ends with its result;
// - `failed(error)` when it ends with an exception (`error`) or cancelled (a null `error`), and
//   when `done` throws (its exception).
// So every way a job ends reaches the caller once, which clears its busy state and releases what
// it holds there. Call it on the receiver's thread (the UI thread). Always a posted call, also for
// a future that has ended before this: the caller goes on with the state it set (an open in
// progress) before the outcome arrives.
template <typename T, typename Done, typename Failed>
void Then(QFuture<T> future, QObject *receiver, Done done, Failed failed)
{
    using Holder = Detail::Pending<T, Done, Failed>;
    QPointer<Holder> pending(new Holder(receiver, std::move(done), std::move(failed)));
    // Queued on the context: the holder is deleted before the work runs (the work may end the
    // receiver, and the holder with it), never inside the watcher's own signal.
    QObject::connect(
        &pending->Watcher, &QFutureWatcherBase::finished, Context(),
        [pending] {
            if (!pending) return;
            BackgroundJob::Taken(); // the job's outcome and what it did before
            QFuture<T> ended = pending->Watcher.future();
            Done doneWork = std::move(pending->DoneWork);
            Failed failedWork = std::move(pending->FailedWork);
            delete pending.data();
            std::exception_ptr error;
            bool cancelled = false;
            try {
                ended.waitForFinished(); // ended already: gives the job's exception, if any
                cancelled = ended.isCanceled();
                if constexpr (std::is_void_v<T>) {
                    if (!cancelled) doneWork();
                } else {
                    cancelled = cancelled || ended.resultCount() == 0;
                    // As QFuture::then: the future may be shared (a model awaits the same ranks).
                    if constexpr (std::is_copy_constructible_v<T>) {
                        if (!cancelled) doneWork(ended.result());
                    } else {
                        if (!cancelled) doneWork(ended.takeResult());
                    }
                }
            } catch (const QUnhandledException &wrapped) {
                // How QtConcurrent::run hands on what its function threw: the caller gets that.
                error = wrapped.exception() ? wrapped.exception() : std::current_exception();
            } catch (...) {
                error = std::current_exception();
            }
            if (!error && !cancelled) return;
            try {
                failedWork(error);
            } catch (...) {
                TraceLostError(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    pending->Watcher.setFuture(future);
}

} // namespace UiContinuation
