#pragma once

// How much freed memory the C library may keep. A large file is read by several threads, each
// allocating from an arena of its own; by default the library raises its limits after such a
// read, so those arenas keep tens of megabytes each after the journal is freed (and no trim
// reaches the top of a thread's arena), and every close and reopen ends higher than the last.
// Blocks of 1 MiB and more are then mapped and unmapped on their own, and an arena gives back
// what lies free above 2 MiB at its top. Call once at the start, before any thread runs.
namespace HeapLimits {

void Apply();
// Blocks of this many bytes and more are mapped on their own: freeing one gives it back at once.
constexpr int MappedBlockBytes = 1 << 20;

// Hand the freed memory the arenas keep back to the system, also what lies between blocks in
// use, on a thread of the global pool: now, or once neither a call nor the user's input (a key,
// a click, the wheel) came for `delayMs` (a call for now ends the wait). For after a large
// short-lived structure went (a read's parts, a closed file): it takes milliseconds and, while it
// runs, slows every thread that allocates or touches new pages, so not while the window is busy.
// From the UI thread.
void GiveBackFreedInBackground();
void GiveBackFreedLater(int delayMs);
// How long the window is left alone before that, after a read.
constexpr int QuietDelayMs = 3000;

} // namespace HeapLimits
