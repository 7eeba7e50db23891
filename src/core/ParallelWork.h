#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

class QThreadPool;

// How one job shares its work among threads. The job itself runs off the UI thread as a
// QtConcurrent::run task and hands its result back with QFuture::then on a context object; a job
// that can split its work gives the parts to these functions, which run them on helper threads
// and on the job's own thread at once, and return when all of them have ended.
//
// Errors and cancel travel one way. The first exception of any part sets the parts' stop flag
// (no part starts another piece of work once it is set), a helper that has not started yet is
// taken back from the pool, every started helper is waited for, and then that exception is
// thrown on the calling thread, once; later ones are dropped. A cancel is a flag that the
// caller's work checks between pieces and answers by throwing; it then travels as an error.
// Nothing started here outlives the call.
class ParallelWork
{
public:
    // The pool the helpers run on. Not the global pool, whose threads run whole jobs: a job
    // never waits for a slot that it holds itself.
    static QThreadPool &Helpers();

    // Runs part(p, stop) for p in 0..parts-1 at once: part 0 on the calling thread, the others
    // on threads of `pool`. The parts share one supply of work: once part 0 has returned, a part
    // that has not started yet is not started at all (nothing is left for it). A part ends early
    // when `stop` is set.
    using Part = std::function<void(int part, const std::atomic<bool> &stop)>;
    static void RunParts(int parts, const Part &part, QThreadPool &pool = Helpers());

    // Runs work(i) once for each i in 0..count-1 (until one fails), in no fixed order, on up to
    // `threads` threads with the calling one.
    static void ForEach(std::size_t count, int threads, const std::function<void(std::size_t)> &work,
                        QThreadPool &pool = Helpers());
};
