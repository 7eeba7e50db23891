/*
 * Exercises message dialogs at three levels: the view model with one message's texts, buttons and
 * outcome, the host that shows one message at a time, and the overlay that turns key presses into
 * answers. A Show call makes a view model current on the host. OK, Cancel, a replacement or a
 * progress handle's Close ends it, and a confirmation's answer then travels back through the
 * caller's callback. OverlayDialogHelper sits in front and reaches a host through a pointer shared
 * by the whole process, so the test that sets it also clears it.
 */
#include "shell/MessagePanelHost.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/DialogActionBar.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/General.h"
#include "core/OverlayDialogHelper.h"
#include "shell/MessagePanel.h"
#include "shell/MessagePanelViewModel.h"
#include "support/NullDialogHost.h"
#include "support/TestEnvironment.h"

namespace {

// Flattens the state into eleven fields joined by '|', so one string comparison covers a whole
// message and a failure prints both sides. A progress message, for example, gives
// "T|M|-|-|-|-|bar|0|(ok)|(cancel)|fixed". Button texts are tested with isNull(), so an unset text
// reads "(ok)" while a text set to "" would leave the field blank.
QString Describe(const MessagePanelViewModel &vm)
{
    return QStringList{vm.Title(),
                       vm.Message(),
                       vm.ShowOKButton() ? "ok" : "-",
                       vm.ShowCancelButton() ? "cancel" : "-",
                       vm.ShowCheckbox() ? "box:" + vm.CheckboxText() : "-",
                       vm.IsCheckboxChecked() ? "checked" : "-",
                       vm.ShowProgressBar() ? "bar" : "-",
                       vm.IsProgressIndeterminate() ? "indeterminate" : QString::number(vm.ProgressValue()),
                       vm.OkButtonText().isNull() ? "(ok)" : vm.OkButtonText(),
                       vm.CancelButtonText().isNull() ? "(cancel)" : vm.CancelButtonText(),
                       vm.CanDismiss() ? "dismissable" : "fixed"}
        .join('|');
}

// Forwards the helper's requests to a message host, as the main view model does.
class HelperHost : public NullDialogHost
{
public:
    explicit HelperHost(MessagePanelHost *host) : _host(host) {}
    void ShowErrorMessage(const QString &m, const QString &t) override { _host->ShowErrorMessage(m, t); }
    void ShowInformationMessage(const QString &m, const QString &t) override
    {
        _host->ShowInformationMessage(m, t);
    }
    void ShowWarningMessage(const QString &m, const QString &t) override { _host->ShowWarningMessage(m, t); }
    // Confirmations take the title first, whereas the error, information and warning calls above
    // take the message first. Both are plain QStrings, so a swap would compile and show up only in
    // the displayed text.
    void ShowConfirmationMessage(const QString &t, const QString &m, std::function<void(bool)> cb) override
    {
        _host->ShowConfirmationMessage(t, m, std::move(cb));
    }
    // The button texts come after the callback here, while the helper's own call takes them before
    // it.
    void ShowConfirmationWithCheckbox(const QString &t, const QString &m, const QString &box,
                                      std::function<void(bool, bool)> cb, const QString &ok,
                                      const QString &cancel) override
    {
        _host->ShowConfirmationWithCheckbox(t, m, box, std::move(cb), ok, cancel);
    }
    ProgressDialogHandles ShowProgressDialog(const QString &t, const QString &m) override
    {
        return _host->ShowProgressDialog(t, m);
    }

private:
    // Not owned: the host must outlive this object, which the test ensures by declaring it first.
    MessagePanelHost *_host;
};

} // namespace

TEST(MessagePanelViewModel, FactoriesSetWhatEachKindOfMessageNeeds)
{
    struct Case
    {
        std::unique_ptr<MessagePanelViewModel> Vm;
        QString Expected;
    };
    // Filled by push_back because unique_ptr members make Case move-only, and a vector cannot be
    // built from an initializer list of such elements.
    std::vector<Case> cases;
    cases.push_back({std::unique_ptr<MessagePanelViewModel>(MessagePanelViewModel::CreateError("T", "M")),
                     "T|M|ok|-|-|-|-|indeterminate|(ok)|(cancel)|dismissable"});
    cases.push_back(
        {std::unique_ptr<MessagePanelViewModel>(MessagePanelViewModel::CreateInformation("T", "M")),
         "T|M|ok|-|-|-|-|indeterminate|(ok)|(cancel)|dismissable"});
    cases.push_back({std::unique_ptr<MessagePanelViewModel>(MessagePanelViewModel::CreateWarning("T", "M")),
                     "T|M|ok|-|-|-|-|indeterminate|(ok)|(cancel)|dismissable"});
    cases.push_back(
        {std::unique_ptr<MessagePanelViewModel>(MessagePanelViewModel::CreateConfirmation("T", "M")),
         "T|M|ok|cancel|-|-|-|indeterminate|(ok)|(cancel)|dismissable"});
    cases.push_back({std::unique_ptr<MessagePanelViewModel>(
                         MessagePanelViewModel::CreateErrorWithCheckbox("T", "M", "Box", true)),
                     "T|M|ok|-|box:Box|checked|-|indeterminate|(ok)|(cancel)|dismissable"});
    cases.push_back(
        {std::unique_ptr<MessagePanelViewModel>(
             MessagePanelViewModel::CreateConfirmationWithCheckbox("T", "M", "Box", false, "Yes", "No")),
         "T|M|ok|cancel|box:Box|-|-|indeterminate|Yes|No|dismissable"});
    cases.push_back({std::unique_ptr<MessagePanelViewModel>(MessagePanelViewModel::CreateProgress("T", "M")),
                     "T|M|-|-|-|-|bar|0|(ok)|(cancel)|fixed"});
    for (const Case &c : cases)
        EXPECT_EQ(Describe(*c.Vm), c.Expected);

    // Drives a bare view model without a host. OK emits Completed(true) and Cancel emits
    // Completed(false), each matching DialogResult. Close emits true although DialogResult still
    // reads false, so the signal's argument and the stored result must not be treated as the same
    // thing.
    MessagePanelViewModel vm;
    std::vector<bool> completions;
    QObject::connect(&vm, &MessagePanelViewModel::Completed, [&](bool r) { completions.push_back(r); });
    vm.OKCommand()->Execute();
    EXPECT_TRUE(vm.DialogResult());
    vm.CancelCommand()->Execute();
    EXPECT_FALSE(vm.DialogResult());
    vm.Close();
    EXPECT_FALSE(vm.DialogResult());
    EXPECT_EQ(completions, std::vector<bool>({true, false, true}));
}

// Each call replaces the message before it without anyone closing it, so one host serves all the
// cases.
TEST(MessagePanelHost, NullTitlesBecomeTheLocalizedDefaults)
{
    MessagePanelHost host;
    host.ShowErrorMessage("m", QString());
    EXPECT_EQ(host.MessagePanelViewModel()->Title(), General::GetResource("ErrorDialogTitle"));
    host.ShowInformationMessage("m", QString());
    EXPECT_EQ(host.MessagePanelViewModel()->Title(), General::GetResource("Information"));
    host.ShowWarningMessage("m", QString());
    EXPECT_EQ(host.MessagePanelViewModel()->Title(), General::GetResource("Warning"));
    // Only a null title is replaced. The literal "" converts to an empty but non-null QString and
    // has to come through unchanged, so the default must be chosen with isNull() and not
    // isEmpty().
    host.ShowWarningMessage("m", "");
    EXPECT_EQ(host.MessagePanelViewModel()->Title(), "");
}

// The host has to hide the panel and drop its view model before it calls back. Were it to clear
// them afterwards, the follow-up error shown from inside the callback would be wiped out with the
// old message.
TEST(MessagePanelHost, CallbacksRunAfterTheMessageIsGoneAndMayShowTheNext)
{
    MessagePanelHost host;
    bool sawHidden = false;
    host.ShowConfirmationMessage("t", "m", [&](bool answer) {
        sawHidden = !host.IsMessagePanelVisible() && !host.MessagePanelViewModel();
        if (answer) host.ShowErrorMessage("follow-up", "t");
    });
    // Execute runs the whole chain synchronously: when it returns, the confirmation is gone, the
    // callback has run and the follow-up is already current.
    host.MessagePanelViewModel()->OKCommand()->Execute();
    EXPECT_TRUE(sawHidden);
    ASSERT_TRUE(host.MessagePanelViewModel());
    EXPECT_EQ(host.MessagePanelViewModel()->Message(), "follow-up");
    EXPECT_TRUE(host.IsMessagePanelVisible());

    // An error also ends by Cancel (Escape), like OK.
    host.MessagePanelViewModel()->CancelCommand()->Execute();
    EXPECT_FALSE(host.IsMessagePanelVisible());
    EXPECT_EQ(host.MessagePanelViewModel(), nullptr);
}

TEST(MessagePanelHost, AReplacedMessageAnswersNoSoNoCallerWaitsForEver)
{
    MessagePanelHost host;
    QStringList log;
    host.ShowConfirmationMessage("t", "first", [&](bool a) {
        log << QString("first:%1").arg(a);
        // A callback that asks again is answered no as well when the replacement goes on.
        host.ShowConfirmationMessage("t", "again", [&](bool b) { log << QString("again:%1").arg(b); });
    });
    // Showing "box" first ends "first" with false, which logs first:0. That callback shows
    // "again", which stands in the way of "box" and so is answered false too, logging again:0.
    // Only then does "box" become current. A host that ended just one message before going on
    // would lose the second answer.
    host.ShowConfirmationWithCheckbox(
        "t", "box", "Box", [&](bool a, bool c) { log << QString("box:%1:%2").arg(a).arg(c); }, QString(),
        QString());
    EXPECT_EQ(log, QStringList({"first:0", "again:0"}));
    EXPECT_EQ(host.MessagePanelViewModel()->Message(), "box");
    EXPECT_TRUE(host.IsMessagePanelVisible());

    // A replaced message answers no but still reports the state of its box, so ticking it here
    // makes the log entry "box:0:1" and not "box:0:0".
    host.MessagePanelViewModel()->SetIsCheckboxChecked(true);
    host.ShowErrorMessage("error", "t");
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log.back(), "box:0:1");
    EXPECT_EQ(host.MessagePanelViewModel()->Message(), "error");
    EXPECT_TRUE(host.IsMessagePanelVisible());
}

// The callback receives only the box state, not which button was used, so OK and Cancel must give
// the same single report.
TEST(MessagePanelHost, ErrorWithCheckboxReportsTheBoxHoweverItEnds)
{
    MessagePanelHost host;
    for (bool viaOk : {true, false}) {
        SCOPED_TRACE(viaOk);
        std::vector<bool> states;
        host.ShowErrorMessageWithCheckbox("t", "m", "Remove",
                                          [&](bool checked) { states.push_back(checked); });
        // The second round also checks that the tick set in the first does not carry over to a new
        // message.
        EXPECT_FALSE(host.MessagePanelViewModel()->IsCheckboxChecked());
        host.MessagePanelViewModel()->SetIsCheckboxChecked(true);
        Command *end =
            viaOk ? host.MessagePanelViewModel()->OKCommand() : host.MessagePanelViewModel()->CancelCommand();
        end->Execute();
        EXPECT_EQ(states, std::vector<bool>({true}));
        EXPECT_FALSE(host.IsMessagePanelVisible());
    }
}

TEST(MessagePanelHost, ProgressCannotBeDismissedAndItsHandlesWorkFromAWorker)
{
    MessagePanelHost host;
    ProgressDialogHandles progress = host.ShowProgressDialog("t", "working");
    MessagePanelViewModel *vm = host.MessagePanelViewModel();
    ASSERT_TRUE(vm);
    // With a progress message the commands themselves refuse: OK cannot execute, and Cancel's
    // Execute returns false and leaves the panel up.
    EXPECT_FALSE(vm->OKCommand()->CanExecute());
    EXPECT_FALSE(vm->CancelCommand()->Execute());
    EXPECT_TRUE(host.IsMessagePanelVisible());

    // The handles are captured by value, so the thread works on its own copies.
    std::unique_ptr<QThread> worker(QThread::create([progress] {
        progress.Report(50);
        progress.Close();
    }));
    worker->start();
    // The worker does not wait for the UI thread: it ends while this thread sleeps in wait().
    EXPECT_TRUE(worker->wait(QDeadlineTimer(5000))) << "the worker blocked on the UI thread";
    EXPECT_TRUE(host.IsMessagePanelVisible()) << "closed only once the UI thread runs again";
    ASSERT_TRUE(WaitUntil([&] { return !host.IsMessagePanelVisible(); }));
    EXPECT_EQ(host.MessagePanelViewModel(), nullptr);
    progress.Report(70); // after the close: nothing
    progress.Close();

    // A progress whose message was replaced leaves the replacement alone.
    ProgressDialogHandles stale = host.ShowProgressDialog("t", "working");
    // Called on the UI thread, Report takes effect at once: the value is read back on the next
    // line with no event processing between.
    stale.Report(30);
    EXPECT_EQ(host.MessagePanelViewModel()->ProgressValue(), 30);
    host.ShowErrorMessage("failed", "t");
    // These handles belong to a message that is no longer current. They must act on their own
    // message and not on whatever the host shows now, or a late Close would take the error away
    // before the user had read it.
    stale.Report(80);
    stale.Close();
    ASSERT_TRUE(host.MessagePanelViewModel());
    EXPECT_EQ(host.MessagePanelViewModel()->Message(), "failed");
    EXPECT_TRUE(host.IsMessagePanelVisible());
}

TEST(OverlayDialogHelper, AnswersTheDefaultsWithoutAMainWindowAndForwardsWithOne)
{
    // Clears the shared host first so that the result does not depend on tests that ran earlier.
    OverlayDialogHelper::SetHost(nullptr);
    int answers = 0;
    bool answer = true;
    OverlayDialogHelper::ShowConfirmationDialog("t", "m", [&](bool a) {
        ++answers;
        answer = a;
    });
    // With no host the callback still runs, once and before the call returns, with false. A caller
    // therefore gets its answer even when nothing can be shown.
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(answer);
    const ProgressDialogHandles none = OverlayDialogHelper::ShowProgressDialog("t", "m");
    // Without a host both handles are empty, so callers have to test them before calling.
    EXPECT_FALSE(none.Report);
    EXPECT_FALSE(none.Close);
    EXPECT_FALSE(OverlayDialogHelper::ShowErrorDialog("t", "m"));

    MessagePanelHost host;
    HelperHost forward(&host);
    OverlayDialogHelper::SetHost(&forward);
    // The return value tells whether a host took the message: false above, true here. The distinct
    // texts also reveal a mix-up, since the helper takes title then message and the host the
    // reverse.
    EXPECT_TRUE(OverlayDialogHelper::ShowErrorDialog("Title", "Message"));
    EXPECT_EQ(host.MessagePanelViewModel()->Title(), "Title");
    EXPECT_EQ(host.MessagePanelViewModel()->Message(), "Message");

    std::vector<std::pair<bool, bool>> boxes;
    OverlayDialogHelper::ShowConfirmationDialogWithCheckbox(
        "t", "m", "Box", "Yes", "No", [&](bool a, bool c) { boxes.emplace_back(a, c); });
    EXPECT_EQ(host.MessagePanelViewModel()->OkButtonText(), "Yes");
    host.MessagePanelViewModel()->SetIsCheckboxChecked(true);
    host.MessagePanelViewModel()->OKCommand()->Execute();
    EXPECT_EQ(boxes, (std::vector<std::pair<bool, bool>>{{true, true}}));
    // The forwarder and the message host are locals, so leaving the pointer set would make it
    // dangle once this test returns.
    OverlayDialogHelper::SetHost(nullptr);
}

TEST(MessagePanel, OverlayAnswersWithEnterAndEscapeButNotWhileProgressRuns)
{
    QWidget window;
    window.resize(800, 600);
    auto *layer = new OverlayHost(&window, 2000);
    MessagePanelHost host;
    MessagePanel::Attach(&host, layer);
    window.show();
    // Keyboard focus is given only within an active window, and the key presses below depend on
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    std::vector<bool> answers;
    host.ShowConfirmationMessage("Question", "Go on?", [&](bool a) { answers.push_back(a); });
    ASSERT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->Overlay()->Title(), "Question");
    auto *ok = layer->findChild<QPushButton *>("MessagePanelOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(layer->findChild<QPushButton *>("MessagePanelCancel")->isVisible());
    // Focus may arrive after the panel is shown. Waiting for it makes sure Return is sent to the
    // OK button and not to whatever had focus before.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == ok; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(answers, std::vector<bool>({true}));
    EXPECT_FALSE(layer->isVisible());

    host.ShowConfirmationWithCheckbox(
        "Question", "Box?", "Remember", [&](bool a, bool) { answers.push_back(a); }, QString(), QString());
    auto *panel = qobject_cast<MessagePanel *>(layer->Overlay()->DialogContent());
    ASSERT_NE(panel, nullptr);
    // The null button texts passed above leave the choice to the panel, which falls back to the
    // localized OK and Cancel.
    EXPECT_EQ(panel->ActionBar()->OkButton()->text(), General::GetResource("OK"));
    EXPECT_EQ(panel->ActionBar()->CancelButton()->text(), General::GetResource("Cancel"));
    ASSERT_TRUE(WaitUntil([&] { return layer->Overlay()->isAncestorOf(QApplication::focusWidget()); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(answers, std::vector<bool>({true, false}));

    ProgressDialogHandles progress = host.ShowProgressDialog("Working", "Please wait");
    ASSERT_TRUE(WaitUntil([&] { return layer->isVisible(); }));
    // There may be no focused widget while progress runs, so the keys then go to the window
    // itself. Either way neither key may close the panel.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Return);
    EXPECT_TRUE(layer->isVisible());
    // Closing from the UI thread hides the overlay before the call returns, so the check needs no
    // wait.
    progress.Close();
    EXPECT_FALSE(layer->isVisible());

    // A long message wraps and the frame grows to show all of it.
    host.ShowErrorMessage(QString("A long explanation of what went wrong. ").repeated(20), "Error");
    ASSERT_TRUE(WaitUntil([&] { return layer->isVisible(); }));
    // Lets pending layout work finish, as the sizes measured below would otherwise be stale.
    QCoreApplication::processEvents();
    auto *label = layer->Overlay()->DialogContent()->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    // heightForWidth gives the height the wrapped text needs at the label's present width; a
    // smaller label would cut lines off. The width limit below makes the frame grow downwards
    // instead of sideways.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_LE(layer->Overlay()->width(), 502);
}

TEST(MessagePanel, ANewMessageOpensCentredAndLongPathsWrapAtTheirFolders)
{
    QWidget window;
    window.resize(800, 600);
    auto *layer = new OverlayHost(&window, 2000);
    MessagePanelHost host;
    MessagePanel::Attach(&host, layer);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    host.ShowErrorMessage("First", "Error");
    ASSERT_TRUE(WaitUntil([&] { return layer->isVisible(); }));
    DraggableOverlay *frame = layer->Overlay();
    // Must be read before the drag, as it is the reference for the second message. Both messages
    // are one short line under the same title, so the frame should return to the same spot.
    const QPoint centred = frame->pos();
    auto *handle = frame->findChild<QWidget *>("DragHandle");
    ASSERT_NE(handle, nullptr);
    // Drags by 100 to the right and 50 down, in the handle's own coordinates.
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QTest::mouseMove(handle, QPoint(140, 60));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(140, 60));
    // Without a real offset here, the later check for a reset to zero would pass without proving
    // anything.
    ASSERT_NE(frame->DragOffset(), QPoint(0, 0));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !layer->isVisible(); }));

    host.ShowErrorMessage("Second", "Error");
    ASSERT_TRUE(WaitUntil([&] { return layer->isVisible(); }));
    EXPECT_EQ(frame->DragOffset(), QPoint(0, 0));
    // The position may follow the offset only after a further layout pass, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return frame->pos() == centred; }));

    // A zero-width space is invisible but allows a line break, which a long path without blanks
    // would otherwise not offer.
    const QChar zwsp(0x200B);
    // A break goes in after a slash that leads into more text. In "x//y" only the second slash
    // gets one, so a run of slashes stays together. A slash before a blank or at the very end gets
    // none, which leaves "a / b and/" unchanged.
    const struct
    {
        QString message, shown;
    } cases[] = {
        {"/home/anna/data", QString("/") + zwsp + "home/" + zwsp + "anna/" + zwsp + "data"},
        {"a / b and/", "a / b and/"},
        {"x//y", QString("x//") + zwsp + "y"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MessagePanel::WithBreaksAtSeparators(c.message), c.shown) << c.message.toStdString();
}
