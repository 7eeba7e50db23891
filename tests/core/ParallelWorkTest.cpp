#include "core/ParallelWork.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int WaitMs = 10000;

} // namespace

// Every index runs exactly once, whatever the number of threads and of indexes.
TEST(ParallelWorkTest, ForEachRunsEveryIndexOnce)
{
    for (const std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(5), std::size_t(2000)})
        for (const int threads : {0, 1, 2, 4, 16}) {
            SCOPED_TRACE(testing::Message() << count << " indexes on " << threads << " threads");
            std::vector<std::atomic<int>> runs(count);
            ParallelWork::ForEach(count, threads, [&](std::size_t i) { ++runs[i]; });
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i].load(), 1) << "index " << i;
        }
}

// A helper that throws stops the calling thread's part too; the error arrives on the calling
// thread once every part has ended, and nothing of the call runs after it returned.
TEST(ParallelWorkTest, AFailingHelperStopsEveryPartAndThrowsOnTheCaller)
{
    std::atomic<int> running{0};
    std::atomic<bool> returned{false}, ranAfterReturn{false}, callerSawStop{false};
    std::thread::id thrower;
    const auto call = [&] {
        ParallelWork::RunParts(4, [&](int part, const std::atomic<bool> &stop) {
            ++running;
            if (part == 2) {
                thrower = std::this_thread::get_id();
                --running;
                throw std::length_error("part 2");
            }
            // The others work until they are told to stop.
            QSemaphore never;
            for (int waited = 0; !stop.load() && waited < WaitMs; waited += 5)
                never.tryAcquire(1, 5);
            if (part == 0) callerSawStop = stop.load();
            if (returned) ranAfterReturn = true;
            --running;
        });
    };
    EXPECT_THROW(call(), std::length_error);
    returned = true;
    EXPECT_TRUE(callerSawStop);
    EXPECT_NE(thrower, std::this_thread::get_id());
    EXPECT_EQ(running.load(), 0);
    EXPECT_FALSE(ranAfterReturn);
}

// With several failures, one error reaches the caller; the caller's own error travels the same
// way.
TEST(ParallelWorkTest, OneOfSeveralErrorsIsThrownOnce)
{
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::atomic<int> started{0};
        try {
            ParallelWork::ForEach(100, threads, [&](std::size_t i) {
                ++started;
                if (i % 7 == 3) throw std::runtime_error("index " + std::to_string(i));
            });
            ADD_FAILURE() << "no error arrived";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()).rfind("index ", 0), 0u);
        }
        // Stopped well before the end: at most one index per thread after the first failure.
        EXPECT_LT(started.load(), 100);
    }
}

// A job that splits its work while every thread of the pool is busy does not wait for a slot:
// the calling thread does the work, and the helpers that never started are taken back.
TEST(ParallelWorkTest, AFullPoolLeavesTheWorkToTheCallingThread)
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore blocked, release;
    pool.start([&] {
        blocked.release();
        release.tryAcquire(1, WaitMs);
    });
    ASSERT_TRUE(blocked.tryAcquire(1, WaitMs));
    std::vector<std::thread::id> threadOf(50);
    ParallelWork::ForEach(
        threadOf.size(), 4, [&](std::size_t i) { threadOf[i] = std::this_thread::get_id(); }, pool);
    for (const std::thread::id id : threadOf)
        EXPECT_EQ(id, std::this_thread::get_id());
    release.release();
    EXPECT_TRUE(pool.waitForDone(WaitMs));
}
