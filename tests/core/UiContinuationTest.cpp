#include "core/UiContinuation.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "support/TestEnvironment.h"

namespace {

// Runs `work` on a thread of its own, as a worker ends its promise.
void OnWorker(const std::function<void()> &work)
{
    std::thread worker(work);
    worker.join();
}

} // namespace

TEST(UiContinuation, RunsOnTheUiThreadWhileTheReceiverLives)
{
    QPromise<int> promise;
    promise.start();
    QObject receiver;
    std::optional<int> got;
    QThread *ranOn = nullptr;
    UiContinuation::Then(promise.future(), &receiver, [&](int value) {
        got = value;
        ranOn = QThread::currentThread();
    });
    OnWorker([&] {
        promise.addResult(42);
        promise.finish();
    });
    ASSERT_TRUE(WaitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, 42);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

// A window closed while its worker runs: QFuture::then(receiver, ...) aborts a debug build here.
TEST(UiContinuation, DropsTheResultWhenTheReceiverWentFirst)
{
    QPromise<int> value;
    QPromise<void> done;
    QPromise<void> afterwards;
    value.start();
    done.start();
    afterwards.start();
    auto receiver = std::make_unique<QObject>();
    bool ran = false;
    auto held = std::make_shared<int>(0);
    UiContinuation::Then(value.future(), receiver.get(), [&ran, held](int) { ran = true; });
    UiContinuation::Then(done.future(), receiver.get(), [&] { ran = true; });
    receiver.reset();
    // What the work holds goes with the receiver, not with the application at its end.
    EXPECT_EQ(held.use_count(), 1);
    // A live receiver's continuation, run after the dropped ones: once it ran, they had their turn.
    QObject live;
    bool liveRan = false;
    UiContinuation::Then(afterwards.future(), &live, [&] { liveRan = true; });

    OnWorker([&] {
        value.addResult(7);
        value.finish();
        done.finish();
        afterwards.finish();
    });
    ASSERT_TRUE(WaitUntil([&] { return liveRan; }));
    EXPECT_FALSE(ran);
}
