#include "core/ParallelWork.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// What the parts of one RunParts call share; it lives on the calling thread's stack, and no
// helper touches it after its last decrement of Running.
struct Shared
{
    std::atomic<bool> Stop{false};
    std::mutex Mutex;
    std::condition_variable Ended;
    int Running = 0;
    std::exception_ptr First;

    void Fail(std::exception_ptr error)
    {
        const std::lock_guard lock(Mutex);
        if (!First) First = std::move(error);
        Stop = true;
    }
};

class Helper : public QRunnable
{
public:
    Helper(const ParallelWork::Part &part, int index, Shared &shared) : _part(part), _index(index)
    {
        // Owned by the caller: the pool neither deletes it nor touches it once run() returned.
        setAutoDelete(false);
        _shared.store(&shared, std::memory_order_release); // last: publishes the fields above
    }

    void run() override
    {
        // The hand-off is one of our own, not only the pool's (which a race checker cannot see
        // into): the fields come through the release above, and the lock is taken first, after
        // the caller counted this helper under it before starting it.
        Shared &shared = *_shared.load(std::memory_order_acquire);
        {
            const std::lock_guard lock(shared.Mutex);
        }
        try {
            if (!shared.Stop.load()) _part(_index, shared.Stop);
        } catch (...) {
            shared.Fail(std::current_exception());
        }
        // Notified under the lock: the caller cannot return (and end Shared) before it is released.
        const std::lock_guard lock(shared.Mutex);
        --shared.Running;
        shared.Ended.notify_all();
    }

private:
    const ParallelWork::Part &_part;
    const int _index;
    std::atomic<Shared *> _shared{nullptr};
};

} // namespace

QThreadPool &ParallelWork::Helpers()
{
    // Room for two jobs splitting their work at once; the threads end when idle a while.
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(4, 2 * QThread::idealThreadCount()));
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

void ParallelWork::RunParts(int parts, const Part &part, QThreadPool &pool)
{
    if (parts <= 0) return;
    Shared shared;
    std::vector<std::unique_ptr<Helper>> helpers;
    try {
        helpers.reserve(static_cast<std::size_t>(parts - 1));
        for (int p = 1; p < parts; ++p) {
            auto helper = std::make_unique<Helper>(part, p, shared);
            // Counted under the lock before it starts; the helper takes the lock first.
            {
                const std::lock_guard lock(shared.Mutex);
                ++shared.Running;
            }
            try {
                pool.start(helper.get());
            } catch (...) {
                const std::lock_guard lock(shared.Mutex);
                --shared.Running;
                throw;
            }
            helpers.push_back(std::move(helper)); // reserved: does not throw
        }
    } catch (const std::bad_alloc &) {
        // Fewer helpers then: the parts share their work.
    }
    try {
        part(0, shared.Stop);
    } catch (...) {
        shared.Fail(std::current_exception());
    }
    // The calling thread's share has ended: what has not started is not needed (or not wanted
    // after a failure).
    for (const std::unique_ptr<Helper> &helper : helpers)
        if (pool.tryTake(helper.get())) {
            const std::lock_guard lock(shared.Mutex);
            --shared.Running;
        }
    std::unique_lock lock(shared.Mutex);
    shared.Ended.wait(lock, [&] { return shared.Running == 0; });
    if (shared.First) std::rethrow_exception(shared.First);
}

void ParallelWork::ForEach(std::size_t count, int threads, const std::function<void(std::size_t)> &work,
                           QThreadPool &pool)
{
    std::atomic<std::size_t> next{0};
    const auto parts = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(threads, 1)));
    RunParts(
        static_cast<int>(parts),
        [&](int, const std::atomic<bool> &stop) {
            for (std::size_t i = next++; i < count && !stop.load(std::memory_order_relaxed); i = next++)
                work(i);
        },
        pool);
}
