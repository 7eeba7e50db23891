/*
 * Checks how a message goes from SendMessage to the callbacks registered with Listen, which are
 * picked by the type of the event. Each subscription is tied to a context object. The bus is
 * shared by the whole process, so the tests use a local QObject as context to make their listeners
 * vanish with them. A send on the UI thread has run its listeners by the time it returns, while a
 * send from a worker arrives only once the UI thread handles events. An exception in a listener
 * goes to the installed error display, not to the sender.
 */
#include "core/MessageBus.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/IErrorDisplay.h"
#include "core/LocalizedException.h"
#include "support/TestEnvironment.h"

TEST(TableChangedEvent, ConstructorsSetOnlyWhatTheyTake)
{
    const TableChangedEvent plain(QStringLiteral("Accounts"), TableChangeType::Deleted);
    EXPECT_FALSE(plain.NewRecordId().has_value());
    EXPECT_FALSE(plain.NewRecordKey().has_value());
    // Record id 0 is a real value: it must come back as a filled optional and not be taken for a
    // missing id.
    const TableChangedEvent withId(QStringLiteral("Transactions"), TableChangeType::Added, 0);
    EXPECT_EQ(withId.NewRecordId(), std::optional<int>(0));
    EXPECT_FALSE(withId.NewRecordKey().has_value());
    const TableChangedEvent withKey(QStringLiteral("Templates"), TableChangeType::Updated,
                                    QStringLiteral("Rent"));
    EXPECT_FALSE(withKey.NewRecordId().has_value());
    EXPECT_EQ(withKey.NewRecordKey(), std::optional<QString>(QStringLiteral("Rent")));
    // The event was built with "Templates", so this match has to ignore letter case.
    EXPECT_TRUE(withKey.IsTable(QStringLiteral("TEMPLATES")));
    EXPECT_EQ(static_cast<int>(TableChangeType::Reordered), 4);
}

TEST(MessageBus, DeliversSynchronouslyOnTheUiThreadByEventType)
{
    QObject context;
    std::vector<QString> seen;
    MessageBus::Current().Listen<TableChangedEvent>(
        &context, [&](const TableChangedEvent &e) { seen.push_back(e.TableName()); });
    int closed = 0;
    MessageBus::Current().Listen<DatabaseClosedEvent>(&context, [&] { ++closed; });
    QLocale culture;
    MessageBus::Current().Listen<CultureChangedEvent>(
        &context, [&](const CultureChangedEvent &e) { culture = e.Culture(); });

    // No events are processed between these sends and the checks, so a queued delivery would leave
    // the results unset and fail the test.
    MessageBus::Current().SendMessage(
        TableChangedEvent(QStringLiteral("Accounts"), TableChangeType::Added, 3));
    MessageBus::Current().SendMessage(DatabaseClosedEvent());
    MessageBus::Current().SendMessage(CultureChangedEvent(QLocale(QStringLiteral("fr_FR"))));
    MessageBus::Current().SendMessage(DatabaseClosingEvent()); // nobody listens: no effect
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("Accounts")});
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(culture.name(), QStringLiteral("fr_FR"));
}

TEST(MessageBus, SubscriptionEndsWithItsContextOrDisconnect)
{
    int count = 0;
    auto context = std::make_unique<QObject>();
    MessageBus::Current().Listen<DatabaseOpenedEvent>(context.get(), [&] { ++count; });
    QObject other;
    // Adding 10 here and 1 above lets one number tell which listeners ran: 11 means each of them
    // ran once.
    const auto connection = MessageBus::Current().Listen<DatabaseOpenedEvent>(&other, [&] { count += 10; });
    MessageBus::Current().SendMessage(DatabaseOpenedEvent(nullptr));
    EXPECT_EQ(count, 11);
    // Ends one subscription by destroying its context and the other by disconnecting it while its
    // context still lives.
    context.reset();
    QObject::disconnect(connection);
    MessageBus::Current().SendMessage(DatabaseOpenedEvent(nullptr));
    EXPECT_EQ(count, 11);
}

TEST(MessageBus, WorkerThreadSendReachesTheUiListenerOnTheUiThread)
{
    QObject context;
    QThread *uiThread = QThread::currentThread();
    QThread *deliveredOn = nullptr;
    std::optional<TableChangedEvent> received;
    MessageBus::Current().Listen<TableChangedEvent>(&context, [&](const TableChangedEvent &e) {
        deliveredOn = QThread::currentThread();
        received = e;
    });

    std::unique_ptr<QThread> worker(QThread::create([] {
        MessageBus::Current().SendMessage(
            TableChangedEvent(QStringLiteral("General"), TableChangeType::Updated));
    }));
    worker->start();
    // wait() blocks this thread without running its event loop, so a queued delivery cannot slip
    // in before the next check.
    ASSERT_TRUE(worker->wait(5000));
    // Queued, not run on the worker: nothing arrives before the UI thread handles events.
    EXPECT_FALSE(received.has_value());
    ASSERT_TRUE(WaitUntil([&] { return received.has_value(); }));
    EXPECT_EQ(deliveredOn, uiThread);
    EXPECT_EQ(received->TableName(), QStringLiteral("General"));
    EXPECT_EQ(received->ChangeType(), TableChangeType::Updated);
}

namespace {

class CountingDisplay : public IErrorDisplay
{
public:
    // Records the message instead of showing it, so that a test can compare the exact list. The
    // first argument is ignored.
    bool ShowErrorDialog(const QString &, const QString &message) override
    {
        Messages << message;
        return true;
    }
    QStringList Messages;
};

} // namespace

TEST(MessageBus, ListenerErrorsAreShownNotPropagated)
{
    CountingDisplay display;
    LocalizedException::SetErrorDisplay(&display);
    QObject context;
    bool secondRan = false;
    MessageBus::Current().Listen<DatabaseClosingEvent>(&context,
                                                       [] { throw std::runtime_error("listener failed"); });
    // Listens to the same event as the throwing listener, to show that one failure does not keep
    // the other from running.
    MessageBus::Current().Listen<DatabaseClosingEvent>(&context, [&] { secondRan = true; });
    EXPECT_NO_THROW(MessageBus::Current().SendMessage(DatabaseClosingEvent()));
    EXPECT_TRUE(secondRan);
    EXPECT_EQ(display.Messages, QStringList{QStringLiteral("listener failed")});
    // The display is a local object, so it is unregistered before it goes out of scope.
    LocalizedException::SetErrorDisplay(nullptr);
}
