#pragma once

#include <QGuiApplication>
#include <QObject>

#include "mvvm/UiDispatcher.h"
#include "support/TestEnvironment.h"

// Waits until the work already posted on the UI thread has run: the window system's events (a
// round trip to the display server under X), the dispatcher's work of every priority and the work
// that posts in turn, `generations` deep. Each generation ends when a marker posted behind it at
// the lowest priority has run. For a check that something does NOT happen after a step; where a
// step has a visible outcome, wait for that with WaitUntil.
inline bool WaitForPostedWork(int generations = 3)
{
    for (int i = 0; i < generations; ++i) {
        QGuiApplication::sync();
        bool ran = false;
        QObject marker; // drops the marker when the wait gives up
        UiDispatcher::Post(
            DispatcherPriority::Background, [&ran] { ran = true; }, &marker);
        if (!WaitUntil([&ran] { return ran; })) return false;
    }
    return true;
}
