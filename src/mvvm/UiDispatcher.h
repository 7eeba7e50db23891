#pragma once

#include <QObject>

#include <functional>

// The UI thread's queue of deferred work. Priorities keep the order the dialogs rely on:
// Send runs at once, then Default before Render before Loaded before Input before Background,
// interleaved with Qt's own posted events (Default is Qt's normal priority).
enum class DispatcherPriority {
    Background,
    Input,
    Loaded,
    Render,
    Default,
    Send,
};

class UiDispatcher
{
public:
    UiDispatcher() = delete;

    // Queues `fn` on the UI thread. With a guard, the work is dropped when the guard dies
    // before it runs. Safe to call from any thread. Send on the UI thread runs at once.
    static void Post(DispatcherPriority priority, std::function<void()> fn, const QObject *guard = nullptr);
    static void Post(std::function<void()> fn, const QObject *guard = nullptr)
    {
        Post(DispatcherPriority::Default, std::move(fn), guard);
    }

    // Runs `fn` once after `ms` milliseconds on the UI thread, dropped with its guard.
    static void Delay(int ms, std::function<void()> fn, const QObject *guard = nullptr);

    static bool IsUiThread();
};
