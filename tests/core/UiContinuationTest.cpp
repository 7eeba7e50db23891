#include "core/UiContinuation.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/FileErrorReason.h"
#include "core/LocalizedException.h"
#include "core/PlatformExceptions.h"
#include "support/ScopedCulture.h"
#include "support/TestEnvironment.h"

namespace {

// Runs `work` on a thread of its own, as a worker ends its promise.
void OnWorker(const std::function<void()> &work)
{
    std::thread worker(work);
    worker.join();
}

// Lets two more turns of posted calls run: what was due has run by then.
bool Settle()
{
    bool settled = false;
    QObject *app = QCoreApplication::instance();
    QMetaObject::invokeMethod(
        app,
        [&settled, app] {
            QMetaObject::invokeMethod(
                app, [&settled] { settled = true; }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return WaitUntil([&] { return settled; });
}

} // namespace

TEST(UiContinuation, RunsOnTheUiThreadWhileTheReceiverLives)
{
    QPromise<int> promise;
    promise.start();
    QObject receiver;
    std::optional<int> got;
    QThread *ranOn = nullptr;
    UiContinuation::Then(
        promise.future(), &receiver,
        [&](int value) {
            got = value;
            ranOn = QThread::currentThread();
        },
        [](std::exception_ptr) { ADD_FAILURE() << "a result is no failure"; });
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
    UiContinuation::Then(
        value.future(), receiver.get(), [&ran, held](int) { ran = true; },
        [&ran, held](std::exception_ptr) { ran = true; });
    UiContinuation::Then(
        done.future(), receiver.get(), [&] { ran = true; }, [&](std::exception_ptr) { ran = true; });
    receiver.reset();
    // What the work holds goes with the receiver, not with the application at its end.
    EXPECT_EQ(held.use_count(), 1);
    // A live receiver's continuation, run after the dropped ones: once it ran, they had their turn.
    QObject live;
    bool liveRan = false;
    UiContinuation::Then(
        afterwards.future(), &live, [&] { liveRan = true; }, [](std::exception_ptr) {});

    OnWorker([&] {
        value.addResult(7);
        value.finish();
        done.finish();
        afterwards.finish();
    });
    ASSERT_TRUE(WaitUntil([&] { return liveRan; }));
    EXPECT_FALSE(ran);
}

// Every way a job ends reaches the caller once, on the UI thread and in a later turn: a caller
// that waits for its job otherwise stays busy for good.
TEST(UiContinuation, EveryEndingReachesTheCallerOnceInALaterTurn)
{
    enum class Ending { Result, Exception, Cancelled, DoneThrows };
    const struct
    {
        const char *name;
        Ending ending;
        bool endedBefore; // the job ended before the continuation was attached
    } cases[] = {
        {"result", Ending::Result, false},          {"result, ended before", Ending::Result, true},
        {"exception", Ending::Exception, false},    {"exception, ended before", Ending::Exception, true},
        {"cancelled", Ending::Cancelled, false},    {"cancelled, ended before", Ending::Cancelled, true},
        {"done throws", Ending::DoneThrows, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPromise<int> promise;
        promise.start();
        auto end = [&] {
            switch (c.ending) {
            case Ending::Result:
            case Ending::DoneThrows:
                promise.addResult(5);
                break;
            case Ending::Exception:
                promise.setException(std::make_exception_ptr(std::runtime_error("worker failed")));
                break;
            case Ending::Cancelled:
                promise.future().cancel();
                break;
            }
            promise.finish();
        };
        if (c.endedBefore) end();
        QObject receiver;
        int results = 0;
        int failures = 0;
        QString failure;
        QThread *ranOn = nullptr;
        UiContinuation::Then(
            promise.future(), &receiver,
            [&](int value) {
                ++results;
                EXPECT_EQ(value, 5);
                if (c.ending == Ending::DoneThrows) throw std::runtime_error("handler failed");
            },
            [&](std::exception_ptr error) {
                ++failures;
                failure = error ? ExceptionMessage(error) : QStringLiteral("cancelled");
                ranOn = QThread::currentThread();
            });
        EXPECT_EQ(results + failures, 0) << "never run in the caller's own turn";
        if (!c.endedBefore) OnWorker(end);
        const bool failing = c.ending != Ending::Result;
        ASSERT_TRUE(WaitUntil([&] { return failing ? failures > 0 : results > 0; }));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(failures, failing ? 1 : 0);
        EXPECT_EQ(results, c.ending == Ending::Result || c.ending == Ending::DoneThrows ? 1 : 0);
        if (!failing) continue;
        EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
        const char *expected = c.ending == Ending::Exception    ? "worker failed"
                               : c.ending == Ending::DoneThrows ? "handler failed"
                                                                : "cancelled";
        EXPECT_EQ(failure, QString::fromLatin1(expected));
    }
}

// A worker reads no language: its failure is told in the language shown when it arrives, which
// the user may have switched while the job ran.
TEST(UiContinuation, AFailedJobIsToldInTheLanguageShownWhenItArrives)
{
    ScopedCulture english("en_US");
    const auto fail = []() -> int {
        throw LocalizedException(QStringLiteral("DatabasePasswordChangeError"),
                                 {FileErrorReason::Deferred(ENOSPC, QFileDevice::NoError)});
    };
    QFuture<int> job = QtConcurrent::run(fail);
    QObject receiver;
    std::optional<QString> told;
    UiContinuation::Then(
        job, &receiver, [](int) { ADD_FAILURE() << "the job failed"; },
        [&](std::exception_ptr error) { told = ExceptionMessage(error); });
    // The job has failed; its outcome is on its way to the UI thread when the language changes.
    try {
        job.waitForFinished();
    } catch (...) {
    }
    ScopedCulture::Apply(QLocale(QStringLiteral("de_DE")));
    ASSERT_TRUE(WaitUntil([&] { return told.has_value(); }));
    EXPECT_EQ(*told,
              QStringLiteral("Das Passwort konnte nicht geändert werden: nicht genügend Speicherplatz"));
    EXPECT_FALSE(told->contains(QStringLiteral("disk space")));
}
