#pragma once

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <memory>
#include <type_traits>
#include <utility>

// Hands a worker's result to an object on the UI thread that may be gone by the time the worker
// ends (a closed window, a dismissed dialog).
//
// QFuture::then(context, fn) needs its context to outlive the future: when the context dies first,
// Qt asserts in a debug build and silently drops the continuation in a release build. Here the
// continuation is attached to one object that lives as long as the process, on the UI thread, while
// `fn` is kept by a child of the receiver: it runs on the UI thread if the receiver still lives,
// and it is destroyed with the receiver otherwise (so what it holds goes when the receiver goes,
// never at the application's end). The worker itself is not stopped: what it uses must not
// belong to the receiver.
namespace UiContinuation {

// The object every continuation runs on: made on first use, moved to the application's thread,
// never deleted.
QObject *Context();

namespace Detail {
template <typename Fn>
class Pending : public QObject
{
public:
    Pending(QObject *receiver, Fn fn) : QObject(receiver), Work(std::move(fn)) {}
    Fn Work;
};
} // namespace Detail

// Runs `fn(result)` on the UI thread when `future` finishes, if `receiver` still lives then.
// Call it on the receiver's thread (the UI thread). A future that ends cancelled or with an
// exception runs nothing, as with QFuture::then.
template <typename T, typename Fn>
void Then(QFuture<T> future, QObject *receiver, Fn fn)
{
    QPointer<Detail::Pending<Fn>> pending(new Detail::Pending<Fn>(receiver, std::move(fn)));
    // Always a posted call, also for a future that has ended before this: the caller goes on with
    // the state it set (an open in progress) before the result arrives. Taken out before it runs:
    // the work may end the receiver, and the holder with it.
    if constexpr (std::is_void_v<T>) {
        future.then(QtFuture::Launch::Sync, [pending]() {
            QMetaObject::invokeMethod(
                Context(),
                [pending] {
                    if (!pending) return;
                    Fn work = std::move(pending->Work);
                    delete pending.data();
                    work();
                },
                Qt::QueuedConnection);
        });
    } else {
        future.then(QtFuture::Launch::Sync, [pending](T result) {
            auto held = std::make_shared<T>(std::move(result));
            QMetaObject::invokeMethod(
                Context(),
                [pending, held] {
                    if (!pending) return;
                    Fn work = std::move(pending->Work);
                    delete pending.data();
                    work(std::move(*held));
                },
                Qt::QueuedConnection);
        });
    }
}

} // namespace UiContinuation
