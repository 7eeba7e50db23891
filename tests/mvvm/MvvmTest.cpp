/*
 * Drives view-model notification, commands, widget bindings, the UI dispatcher and scoped
 * subscriptions through real Qt widgets. A setter raises propertyChanged with a property name;
 * commands and bindings listen for that name and then re-read the value through the getter they
 * were given. Edits in a widget travel the other way, through the binding's setter. Exceptions
 * from commands, getters and setters end up in one static error handler, so a test that installs
 * one clears it before it ends. Posted work runs only when events are processed, which is why the
 * dispatcher tests wait.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "core/General.h"
#include "core/MessageBus.h"
#include "mvvm/Bindings.h"
#include "mvvm/Command.h"
#include "mvvm/Subscriptions.h"
#include "mvvm/UiDispatcher.h"
#include "mvvm/ViewModelBase.h"
#include "support/TestEnvironment.h"

namespace {

// The strings passed to Set are the names observers filter on, so they must match those used in
// ObserveProperties and the Bind calls letter for letter.
class SampleViewModel : public ViewModelBase
{
public:
    QString Name() const { return _name; }
    void SetName(const QString &value) { Set(_name, value, "Name"); }
    bool Flag() const { return _flag; }
    void SetFlag(bool value) { Set(_flag, value, "Flag"); }

private:
    // Starts as a null string, not an empty one; the first test depends on the difference.
    QString _name;
    bool _flag = false;
};

} // namespace

TEST(ViewModelBase, RaisesOnlyWhenTheValueChangesAndTellsNullFromEmpty)
{
    SampleViewModel vm;
    QSignalSpy spy(&vm, &ViewModelBase::propertyChanged);
    // Raised: null to "a", "a" to "" and "" to null. Not raised: the second "a", and Flag, which
    // is false already. QString's own == treats null and empty as equal, so the third signal shows
    // that Set tells them apart.
    vm.SetName("a");
    vm.SetName("a");
    vm.SetName("");
    vm.SetName(QString());
    vm.SetFlag(false);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), "Name");
}

TEST(Command, RunsOnlyWhileItCanExecuteAndReevaluatesOnObservedProperties)
{
    SampleViewModel vm;
    int runs = 0;
    auto *command = Command::Create(
        &vm, [&] { ++runs; }, [&] { return vm.Flag(); });
    // Only Flag is observed, so the SetName below must not cause a canExecuteChanged; the single
    // signal counted at the end comes from SetFlag.
    command->ObserveProperties(&vm, {"Flag"});
    QSignalSpy spy(command, &Command::canExecuteChanged);

    EXPECT_FALSE(command->Execute());
    vm.SetName("x");
    vm.SetFlag(true);
    EXPECT_TRUE(command->Execute());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(spy.count(), 1);
}

TEST(Bindings, ButtonFollowsCommandAndExtraConditionAndReportsErrors)
{
    SampleViewModel vm;
    bool extra = true;
    auto *command = Command::Create(
        &vm, [] { throw std::runtime_error("boom"); }, [&] { return vm.Flag(); });
    command->ObserveProperties(&vm);
    QPushButton button;
    // The button is enabled only while the command can execute and the extra condition holds. A
    // plain bool raises no signal, so the returned function has to be called after extra changes.
    auto reevaluate = Bind::CommandTo(&button, command, [&] { return extra; });
    EXPECT_FALSE(button.isEnabled());
    vm.SetFlag(true);
    EXPECT_TRUE(button.isEnabled());
    extra = false;
    reevaluate();
    EXPECT_FALSE(button.isEnabled());

    QString reported;
    Command::SetErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &ex) {
            reported = ex.what();
        }
    });
    // QPushButton ignores click() while disabled, so the condition has to hold again before the
    // command can run and throw.
    extra = true;
    reevaluate();
    button.click();
    // The handler captures a local by reference and is static, so it must be gone before this test
    // returns.
    Command::SetErrorHandler({});
    EXPECT_EQ(reported, "boom");
}

TEST(Bindings, TwoWayTextAndCheckedDoNotEcho)
{
    SampleViewModel vm;
    QLineEdit edit;
    int writes = 0;
    Bind::Text(
        &edit, &vm, "Name", [&] { return vm.Name(); },
        [&](const QString &t) {
            ++writes;
            vm.SetName(t);
        });
    // A change from the view model fills the edit without calling the setter, hence no writes.
    vm.SetName("abc");
    EXPECT_EQ(edit.text(), "abc");
    EXPECT_EQ(writes, 0);
    // An edit in the widget calls the setter once; the propertyChanged that SetName then raises
    // must not lead to a second write.
    edit.setText("abcd");
    EXPECT_EQ(vm.Name(), "abcd");
    EXPECT_EQ(writes, 1);

    QCheckBox box;
    Bind::Checked(
        &box, &vm, "Flag", [&] { return vm.Flag(); }, [&](bool b) { vm.SetFlag(b); });
    box.setChecked(true);
    EXPECT_TRUE(vm.Flag());
    vm.SetFlag(false);
    EXPECT_FALSE(box.isChecked());
}

TEST(Bindings, ThrowingGettersAndSettersAreReportedNotPropagated)
{
    SampleViewModel vm;
    QStringList reported;
    Command::SetErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &ex) {
            reported << QString::fromUtf8(ex.what());
        }
    });
    auto fail = [](const char *what) { throw std::invalid_argument(what); };

    QLineEdit edit;
    Bind::Text(
        &edit, &vm, "Name", [&] { return vm.Name(); }, [&](const QString &) { fail("text"); });
    QCheckBox box;
    Bind::Checked(
        &box, &vm, "Flag", [&] { return vm.Flag(); }, [&](bool) { fail("checked"); });
    QComboBox combo;
    combo.addItems({"a", "b"});
    // The getter stays at 0, so selecting index 1 later is a real change that reaches the throwing
    // setter.
    Bind::CurrentIndex(
        &combo, &vm, "Name", [] { return 0; }, [&](int) { fail("index"); });
    QObject context;
    // Flag is false at this point, so the callback cannot throw until SetFlag(true) below.
    Bind::Property(&vm, {"Flag"}, &context, [&] {
        if (vm.Flag()) fail("getter");
    });

    EXPECT_NO_THROW(edit.setText("12,3x"));
    // The setter throws instead of storing, so Flag is still false and the later SetFlag(true)
    // does raise a change.
    EXPECT_NO_THROW(box.setChecked(true));
    EXPECT_NO_THROW(combo.setCurrentIndex(1));
    EXPECT_NO_THROW(vm.SetFlag(true));
    Command::SetErrorHandler({});
    EXPECT_EQ(reported, (QStringList{"text", "checked", "index", "getter"}));
}

TEST(UiDispatcher, RunsHigherPrioritiesFirstAndDropsWorkOfDeadGuards)
{
    // Posted in a different order than expected at the end, so the result reflects priority and
    // not arrival.
    QStringList order;
    UiDispatcher::Post(DispatcherPriority::Background, [&] { order << "Background"; });
    UiDispatcher::Post(DispatcherPriority::Input, [&] { order << "Input"; });
    UiDispatcher::Post(DispatcherPriority::Loaded, [&] { order << "Loaded"; });
    UiDispatcher::Post(DispatcherPriority::Render, [&] { order << "Render"; });
    UiDispatcher::Post(DispatcherPriority::Default, [&] { order << "Default"; });
    auto guard = std::make_unique<QObject>();
    UiDispatcher::Post(
        DispatcherPriority::Default, [&] { order << "Dead"; }, guard.get());
    // The guard dies before any event is processed, so its work is still queued and has to be
    // dropped.
    guard.reset();
    ASSERT_TRUE(WaitUntil([&] { return order.size() >= 5; }));
    // WaitUntil stops as soon as five entries exist; one more pass gives an unwanted sixth the
    // chance to show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(order, QStringList({"Default", "Render", "Loaded", "Input", "Background"}));
}

TEST(UiDispatcher, WorkPostedFromAWorkerRunsOnTheUiThread)
{
    QThread *ranOn = nullptr;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { UiDispatcher::Post([&] { ranOn = QThread::currentThread(); }); }));
    worker->start();
    // Both conditions matter: the posted work may run before the thread has ended, and destroying
    // a QThread that is still running aborts the program.
    ASSERT_TRUE(WaitUntil([&] { return worker->isFinished() && ranOn; }));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(Subscriptions, DisposeEndsConnectionsAndRunsCleanUpOnce)
{
    SampleViewModel vm;
    int changes = 0, cleanups = 0;
    {
        // Leaving this block destroys subs, which disconnects the signal and runs the clean-up;
        // the later SetFlag(false) is therefore not counted.
        Subscriptions subs;
        subs.Add(QObject::connect(&vm, &ViewModelBase::propertyChanged, [&] { ++changes; }));
        subs.Add([&] { ++cleanups; });
        vm.SetFlag(true);
    }
    vm.SetFlag(false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(cleanups, 1);
}

TEST(Bindings, ResourceTextFollowsTheLanguageWhileItsContextLives)
{
    int calls = 0;
    QString last;
    {
        QObject context;
        // The callback runs once right away, so last is filled before any message is sent; the
        // culture message makes the second call.
        Bind::ResourceText(&context, "Cancel", [&](const QString &text) {
            ++calls;
            last = text;
        });
        EXPECT_EQ(last, General::GetResource("Cancel"));
        MessageBus::Current().SendMessage(CultureChangedEvent(QLocale()));
        EXPECT_EQ(calls, 2);
    }
    // The context is gone, so this message must not reach the callback, whose captured variables
    // are still alive to show it.
    MessageBus::Current().SendMessage(CultureChangedEvent(QLocale()));
    EXPECT_EQ(calls, 2);
}
