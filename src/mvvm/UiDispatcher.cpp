/*
 * Moves work to the application's thread by wrapping a function in a custom event and posting it
 * to one hidden QObject, whose event handler runs it. The priority decides its place in Qt's
 * queue, except that Send from the UI thread runs directly. Delayed work uses a single-shot timer
 * instead. On each of these paths an exception from the function ends in Command::ReportError.
 */
#include "mvvm/UiDispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <exception>

#include "mvvm/Command.h"

namespace {

const QEvent::Type DispatchEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class DispatchEvent : public QEvent
{
public:
    DispatchEvent(std::function<void()> fn, const QObject *guard)
        : QEvent(DispatchEventType), Fn(std::move(fn)), Guard(const_cast<QObject *>(guard)), HasGuard(guard)
    {
    }
    std::function<void()> Fn;
    QPointer<QObject> Guard;
    // A null Guard can mean that none was given or that it has died; this flag tells the two
    // apart.
    bool HasGuard;
};

class DispatchTarget : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() != DispatchEventType) return QObject::event(e);
        auto *d = static_cast<DispatchEvent *>(e);
        // Returning true marks the event as handled, although the work is dropped.
        if (d->HasGuard && !d->Guard) return true;
        try {
            if (d->Fn) d->Fn();
        } catch (...) {
            // exceptions never cross the event loop
            Command::ReportError(std::current_exception());
        }
        return true;
    }
};

DispatchTarget *Target()
{
    // Created on first use; moved to the application's thread so posts from workers land there.
    static DispatchTarget *target = [] {
        auto *t = new DispatchTarget;
        if (auto *app = QCoreApplication::instance()) t->moveToThread(app->thread());
        return t;
    }();
    return target;
}

int QtPriority(DispatcherPriority priority)
{
    // Qt delivers higher priorities first and equal ones in posting order. Normal is 0, so
    // Background work at -4 waits behind Default work posted after it.
    switch (priority) {
    case DispatcherPriority::Send:
    case DispatcherPriority::Default:
        return Qt::NormalEventPriority;
    case DispatcherPriority::Render:
        return -1;
    case DispatcherPriority::Loaded:
        return -2;
    case DispatcherPriority::Input:
        return -3;
    case DispatcherPriority::Background:
        return -4;
    }
    return Qt::NormalEventPriority;
}

} // namespace

void UiDispatcher::Post(DispatcherPriority priority, std::function<void()> fn, const QObject *guard)
{
    // Send from another thread falls through and is queued, so the call returns without waiting
    // for the function.
    if (priority == DispatcherPriority::Send && IsUiThread()) {
        if (!fn) return;
        try {
            fn();
        } catch (...) {
            Command::ReportError(std::current_exception());
        }
        return;
    }
    // While the application ends, Qt destroys the events still queued under its lock; work whose
    // destruction posts again (a flow's token) would wait on that lock for good. Nothing would
    // run it anyway.
    if (!QCoreApplication::instance()) return;
    // Qt takes ownership of the event and deletes it after delivery.
    QCoreApplication::postEvent(Target(), new DispatchEvent(std::move(fn), guard), QtPriority(priority));
}

void UiDispatcher::Delay(int ms, std::function<void()> fn, const QObject *guard)
{
    auto run = [fn = std::move(fn)] {
        try {
            if (fn) fn();
        } catch (...) {
            Command::ReportError(std::current_exception());
        }
    };
    // Qt runs the function in the context object's thread and drops it if that object dies, so a
    // guard should live on the UI thread.
    if (guard)
        QTimer::singleShot(ms, guard, std::move(run));
    else
        QTimer::singleShot(ms, Target(), std::move(run));
}

bool UiDispatcher::IsUiThread()
{
    auto *app = QCoreApplication::instance();
    // Without an application object the answer is false on every thread.
    return app && QThread::currentThread() == app->thread();
}
