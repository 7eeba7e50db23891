/*
 * Tests what a dialog overlay does with focus, keys, mouse presses and drags while it lies over a
 * window. The fixture builds a window with a line edit beneath, a shortcut that counts its runs,
 * and two dialogs at heights 1000 and 2000 whose commands count theirs. A test shows one or both
 * and sends its keys mainly to whatever has the focus, and the counters then tell who got them.
 * Shown modal dialogs share one stack across the process, so each test ends by hiding both hosts.
 * Focus may move through posted work, so tests wait for it before sending the next key.
 */
#include "controls/DraggableOverlay.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "controls/DialogActionBar.h"
#include "controls/OverlayHost.h"
#include "mvvm/Command.h"
#include "support/PostedWork.h"
#include "support/TestEnvironment.h"

namespace {

// One dialog's widgets, commands and counters. The pointers own nothing. The callbacks keep the
// address of this struct, so it has to stay where it is and outlive the widgets; hence the
// unique_ptr around it.
struct Dialog
{
    OverlayHost *Host = nullptr;
    DraggableOverlay *Overlay = nullptr;
    QLineEdit *First = nullptr;
    QPlainTextEdit *Notes = nullptr;
    QComboBox *Choice = nullptr;
    QPushButton *Button = nullptr;
    Command *Ok = nullptr;
    Command *Cancel = nullptr;
    Command *Apply = nullptr;
    int OkRuns = 0, CancelRuns = 0, ApplyRuns = 0, ButtonClicks = 0;
    // Read by Apply's can-run callback. It starts as false, so Enter falls through to OK until a
    // test turns it on.
    bool ApplyEnabled = false;
};

class OverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _window = std::make_unique<QWidget>();
        _window->resize(800, 600);
        auto *layout = new QVBoxLayout(_window.get());
        _under = new QLineEdit(_window.get());
        _under->setObjectName("Under");
        layout->addWidget(_under);
        auto *shortcut = new QShortcut(QKeySequence("Ctrl+S"), _window.get());
        QObject::connect(shortcut, &QShortcut::activated, [this] { ++_shortcutRuns; });
        _low = MakeDialog(1000, "Low");
        _high = MakeDialog(2000, "High");
        _window->show();
        // Qt gives keyboard focus only to widgets in the active window, so without this wait the
        // focus checks would fail at random.
        ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
        // Gives the focus a known place to return to when the last dialog closes.
        _under->setFocus();
    }

    void TearDown() override
    {
        // The hosts are hidden while the window still lives, so they leave the modal stack and
        // give the focus back with their widgets intact. Events posted by that run after the
        // window is gone but before _low and _high are destroyed, whose addresses the callbacks
        // hold.
        _low->Host->hide();
        _high->Host->hide();
        _window.reset();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<Dialog> MakeDialog(int z, const QString &name)
    {
        auto d = std::make_unique<Dialog>();
        // Moving the unique_ptr out to the caller leaves the object at its address, so the
        // callbacks can keep this pointer.
        Dialog *raw = d.get();
        d->Host = new OverlayHost(_window.get(), z, name + "Overlay");
        d->Overlay = d->Host->Overlay();
        d->Overlay->SetTitle(name);
        auto *panel = new QWidget;
        auto *v = new QVBoxLayout(panel);
        d->First = new QLineEdit(panel);
        d->First->setObjectName(name + "First");
        d->Notes = new QPlainTextEdit(panel);
        d->Choice = new QComboBox(panel);
        d->Choice->addItems({"a", "b", "c"});
        d->Button = new QPushButton("Other", panel);
        d->Button->setAutoDefault(true); // Qt's default-button rules must not take Enter
        QObject::connect(d->Button, &QPushButton::clicked, [raw] { ++raw->ButtonClicks; });
        for (QWidget *w : {static_cast<QWidget *>(d->First), static_cast<QWidget *>(d->Notes),
                           static_cast<QWidget *>(d->Choice), static_cast<QWidget *>(d->Button)})
            v->addWidget(w);
        d->Overlay->SetDialogContent(panel);
        d->Ok = Command::Create(d->Host, [raw] { ++raw->OkRuns; });
        // Cancel hides the host as a real dialog would, while OK and Apply only count. After Enter
        // the dialog is therefore still open for the next step.
        d->Cancel = Command::Create(d->Host, [raw] {
            ++raw->CancelRuns;
            raw->Host->hide();
        });
        d->Apply = Command::Create(
            d->Host, [raw] { ++raw->ApplyRuns; }, [raw] { return raw->ApplyEnabled; });
        d->Overlay->SetOkCommand(d->Ok);
        d->Overlay->SetCancelCommand(d->Cancel);
        d->Overlay->SetApplyCommand(d->Apply);
        return d;
    }

    static QWidget *Focus() { return QApplication::focusWidget(); }
    // Sends the key to the widget that has the focus at that moment, not to a fixed one. There
    // must be one, so wait for the focus before calling this.
    static void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(Focus(), static_cast<Qt::Key>(key), mods);
    }
    // isAncestorOf() does not count the widget itself, hence the separate comparison. No focus at
    // all counts as outside.
    static bool FocusInside(const QWidget *w)
    {
        return Focus() && (Focus() == w || w->isAncestorOf(Focus()));
    }

    std::unique_ptr<QWidget> _window;
    QLineEdit *_under = nullptr;
    int _shortcutRuns = 0;
    std::unique_ptr<Dialog> _low, _high;
};

} // namespace

TEST_F(OverlayTest, ShownModalTakesFocusAndEscapeOfTheTopReturnsFocusToTheOneBelow)
{
    _low->Host->show();
    ASSERT_TRUE(WaitUntil([&] { return FocusInside(_low->Overlay); }));
    EXPECT_EQ(Focus(), _low->First);
    _high->Host->show();
    ASSERT_TRUE(WaitUntil([&] { return FocusInside(_high->Overlay); }));
    EXPECT_EQ(DraggableOverlay::CurrentActiveModal(), _high->Overlay);

    Key(Qt::Key_Escape);
    // One Escape closes one dialog: the upper one cancels, and the lower one must not see the same
    // key.
    EXPECT_EQ(_high->CancelRuns, 1);
    EXPECT_EQ(_low->CancelRuns, 0);
    EXPECT_FALSE(_high->Host->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return FocusInside(_low->Overlay); }));
    EXPECT_EQ(DraggableOverlay::CurrentActiveModal(), _low->Overlay);

    Key(Qt::Key_Escape);
    EXPECT_EQ(_low->CancelRuns, 1);
    EXPECT_FALSE(DraggableOverlay::IsAnyModalActive());
    // With the stack empty, the focus goes back to the widget that had it before the first dialog
    // opened.
    EXPECT_TRUE(WaitUntil([&] { return Focus() == _under; }));
}

TEST_F(OverlayTest, TabAndShiftTabWrapInsideTheDialog)
{
    // Shift+Tab can arrive as Backtab with or without the modifier, or as Tab with Shift, and all
    // three have to go backwards.
    struct Case
    {
        const char *Name;
        int Key;
        Qt::KeyboardModifiers Mods;
        bool Backwards;
    };
    const Case cases[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, false},
        {"Backtab", Qt::Key_Backtab, Qt::NoModifier, true},
        {"Backtab with Shift", Qt::Key_Backtab, Qt::ShiftModifier, true},
        {"Tab with Shift", Qt::Key_Tab, Qt::ShiftModifier, true},
    };
    _low->Host->show();
    ASSERT_TRUE(WaitUntil([&] { return Focus() == _low->First; }));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Start on the edge the key leaves from, then check it wraps to the other edge.
        QWidget *from = c.Backwards ? static_cast<QWidget *>(_low->First) : _low->Button;
        QWidget *to = c.Backwards ? static_cast<QWidget *>(_low->Button) : _low->First;
        from->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return Focus() == from; }));
        Key(c.Key, c.Mods);
        EXPECT_TRUE(WaitUntil([&] { return Focus() == to; }));
    }
    // Through all four stops and around, never leaving the dialog.
    _low->First->setFocus();
    // Five moves over four stops, starting at First: Notes, Choice, Button, First, Notes. This
    // includes a Tab pressed inside the plain text edit, which by default would insert a tab
    // character instead of moving on.
    for (int i = 0; i < 5; ++i) {
        Key(Qt::Key_Tab);
        EXPECT_TRUE(FocusInside(_low->Overlay));
    }
    EXPECT_EQ(Focus(), _low->Notes);
}

TEST_F(OverlayTest, EnterRunsApplyElseOkButNotInMultiLineTextOrOpenComboPopup)
{
    _low->Host->show();
    ASSERT_TRUE(WaitUntil([&] { return Focus() == _low->First; }));

    Key(Qt::Key_Return);
    EXPECT_EQ(_low->OkRuns, 1);
    // Changed without any signal from the command, so Enter has to ask at the time of the key
    // press whether Apply can run.
    _low->ApplyEnabled = true;
    // Key_Enter is the key on the number pad and Key_Return the main one; both have to work.
    Key(Qt::Key_Enter);
    EXPECT_EQ(_low->ApplyRuns, 1);
    EXPECT_EQ(_low->OkRuns, 1);
    _low->ApplyEnabled = false;

    // A focused push button takes Enter itself: it is pressed, the dialog's OK does not run.
    _low->Button->setFocus();
    Key(Qt::Key_Return);
    EXPECT_EQ(_low->OkRuns, 1);
    EXPECT_EQ(_low->ButtonClicks, 1);

    _low->Notes->setFocus();
    Key(Qt::Key_Return);
    EXPECT_EQ(_low->OkRuns, 1);
    // The line break shows that the key reached the editor and was not just swallowed.
    EXPECT_EQ(_low->Notes->toPlainText(), "\n");

    _low->Choice->setFocus();
    _low->Choice->showPopup();
    ASSERT_TRUE(WaitUntil([&] { return _low->Choice->view()->isVisible(); }));
    // Down goes from row 0 to row 1 and Return picks it. The index of 1 below proves that the
    // popup got both keys, and the unchanged OK count that the dialog got neither.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return !_low->Choice->view()->isVisible(); }));
    EXPECT_EQ(_low->OkRuns, 1);
    EXPECT_EQ(_low->Choice->currentIndex(), 1);
}

TEST_F(OverlayTest, NothingBeneathAModalGetsKeysShortcutsOrPresses)
{
    // Shows first that the shortcut works with no dialog open; otherwise a count that stays at 1
    // below would prove nothing.
    QTest::keyClick(_under, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(_shortcutRuns, 1);

    _low->Host->show();
    ASSERT_TRUE(WaitUntil([&] { return Focus() == _low->First; }));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(_shortcutRuns, 1);

    // Focus forced beneath: typing goes nowhere, Escape still serves the dialog.
    _under->setFocus();
    QTest::keyClicks(_under, "x");
    EXPECT_EQ(_under->text(), "");
    // The key is sent to the widget beneath on purpose: Tab there has to bring the focus back into
    // the dialog, not on to the next widget of the window.
    QTest::keyClick(_under, Qt::Key_Tab);
    EXPECT_TRUE(WaitUntil([&] { return Focus() == _low->First; }));

    // A press on the backdrop closes nothing and does not reach the widget beneath.
    QTest::mouseClick(_low->Host, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_TRUE(_low->Host->isVisible());
    EXPECT_EQ(_low->CancelRuns + _low->OkRuns, 0);
    EXPECT_TRUE(FocusInside(_low->Overlay));
}

TEST_F(OverlayTest, ADialogShownBeneathAHigherOneStaysBeneathIt)
{
    _high->Host->show();
    ASSERT_TRUE(WaitUntil([&] { return Focus() == _high->First; }));
    _low->Host->show();
    // The right result is that nothing changes, so the posted work has to run before the checks,
    // or a late grab of the focus by the lower dialog would go unseen.
    ASSERT_TRUE(WaitForPostedWork());
    EXPECT_EQ(DraggableOverlay::CurrentActiveModal(), _high->Overlay);
    EXPECT_EQ(Focus(), _high->First);
    Key(Qt::Key_Escape);
    EXPECT_EQ(_high->CancelRuns, 1);
    // The lower dialog never had the focus while it was covered, and still has to receive it once
    // the upper one closes.
    EXPECT_TRUE(WaitUntil([&] { return FocusInside(_low->Overlay); }));
}

TEST_F(OverlayTest, CloseButtonRunsCloseElseCancelAndNeverStartsADrag)
{
    _low->Host->show();
    ASSERT_TRUE(WaitUntil([&] { return Focus() == _low->First; }));
    auto *close = _low->Overlay->findChild<QPushButton *>("CloseButton");
    ASSERT_NE(close, nullptr);
    QTest::mousePress(close, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Far enough to be a drag if the press had started one; the offset must stay at zero.
    QTest::mouseMove(close, QPoint(60, 60));
    EXPECT_EQ(_low->Overlay->DragOffset(), QPoint(0, 0));
    // Back over the button before the release, because a QPushButton counts as clicked only when
    // the mouse is released inside it.
    QTest::mouseMove(close, QPoint(5, 5));
    QTest::mouseRelease(close, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(_low->CancelRuns, 1);

    int closeRuns = 0;
    _low->Overlay->SetCloseCommand(Command::Create(_low->Host, [&] { ++closeRuns; }));
    // The click above ran Cancel, which hid the host, so it has to be shown again for the second
    // click.
    _low->Host->show();
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(closeRuns, 1);
    // Still 1 from the first click: once a Close command is set, it replaces Cancel for this
    // button and does not run besides it.
    EXPECT_EQ(_low->CancelRuns, 1);
}

TEST_F(OverlayTest, DraggingMovesTheFrameButKeepsTheTitleBarInTheWindow)
{
    _low->Host->show();
    ASSERT_TRUE(WaitUntil([&] { return Focus() == _low->First; }));
    auto *handle = _low->Overlay->findChild<QWidget *>("DragHandle");
    ASSERT_NE(handle, nullptr);
    const QPoint before = _low->Overlay->pos();

    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QTest::mouseMove(handle, QPoint(70, 30));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(70, 30));
    // The pointer went from (40, 10) to (70, 30), so the frame has moved by (30, 20). The handle
    // moved along with it, so the release at the same local point lies further out in the window;
    // it must not move the frame again.
    EXPECT_EQ(_low->Overlay->pos(), before + QPoint(30, 20));

    // A right-button press starts no drag.
    QTest::mousePress(handle, Qt::RightButton, Qt::NoModifier, QPoint(40, 10));
    QTest::mouseMove(handle, QPoint(90, 60));
    QTest::mouseRelease(handle, Qt::RightButton, Qt::NoModifier, QPoint(90, 60));
    EXPECT_EQ(_low->Overlay->pos(), before + QPoint(30, 20));

    // Far out of the window: the title bar stops at the edge.
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QTest::mouseMove(handle, QPoint(40 - 3000, 10 - 3000));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(40 - 3000, 10 - 3000));
    // The title bar is at the top of the frame, so keeping it inside on this side stops the frame
    // exactly at the corner of the host.
    EXPECT_EQ(_low->Overlay->pos(), QPoint(0, 0));
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QTest::mouseMove(handle, QPoint(40 + 5000, 10 + 5000));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(40 + 5000, 10 + 5000));
    // Title bar in the host's coordinates. At the lower right only this strip has to stay inside,
    // while the rest of the frame may hang over the edge, so the frame's own position is not
    // compared.
    const QRect title(_low->Overlay->mapTo(_low->Host, handle->pos()), handle->size());
    EXPECT_TRUE(_low->Host->rect().contains(title));
}

TEST_F(OverlayTest, NonModalOverlayStaysOffTheStackButMapsItsKeys)
{
    // Set before the host is shown, since showing it is what puts a modal overlay on the stack.
    _low->Overlay->SetIsModal(false);
    _low->Host->show();
    ASSERT_TRUE(WaitForPostedWork());
    EXPECT_FALSE(DraggableOverlay::IsAnyModalActive());
    // The focus is placed by hand, so the test does not depend on a non-modal overlay taking it.
    _low->First->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Focus() == _low->First; }));
    Key(Qt::Key_Return);
    EXPECT_EQ(_low->OkRuns, 1);
}

TEST_F(OverlayTest, FirstFocusElementNameIsFocusedAndAContainerHandsOnToItsFirstStop)
{
    _low->Button->setObjectName("Target");
    _low->Overlay->SetFirstFocusElementName("Target");
    _low->Host->show();
    EXPECT_TRUE(WaitUntil([&] { return Focus() == _low->Button; }));
    // Hidden in between, because the first focus element is looked up when the dialog is shown.
    _low->Host->hide();

    _low->Overlay->DialogContent()->setObjectName("Panel");
    _low->Overlay->SetFirstFocusElementName("Panel");
    _low->Host->show();
    EXPECT_TRUE(WaitUntil([&] { return Focus() == _low->First; }));

    // A name that matches nothing must not leave the dialog without focus; it falls back to the
    // first stop.
    _high->Overlay->SetFirstFocusElementName("NoSuchElement");
    _high->Host->show();
    EXPECT_TRUE(WaitUntil([&] { return Focus() == _high->First; }));
}

// Enter that finds neither Apply nor OK able to run lets the dialog's action bar say why, above
// its buttons, and puts the focus on the field the reason names. Without a reason nothing shows.
TEST_F(OverlayTest, EnterThatCannotRunOkShowsWhyAtTheButtonsAndGoesToTheField)
{
    bool okAllowed = false;
    // Replaces the fixture's OK command, which can run at any time, with one that refuses until
    // okAllowed is set. The overlay and the bar get the same command, so Enter and the button
    // agree.
    Command *ok = new Command([this](const QVariant &) { ++_low->OkRuns; },
                              [&okAllowed](const QVariant &) { return okAllowed; }, _low->Host);
    auto *bar = new DialogActionBar;
    _low->Overlay->DialogContent()->layout()->addWidget(bar);
    _low->Overlay->SetOkCommand(ok);
    bar->SetOkCommand(ok);
    bar->SetCancelCommand(_low->Cancel);
    bar->SetBlockingField([this] { return static_cast<QWidget *>(_low->Choice); });
    QLabel *reason = bar->ValidationReasonText();
    _low->Host->show();
    ASSERT_TRUE(WaitUntil([&] { return Focus() == _low->First; }));

    // Apply and OK both refuse here. With no message set, the bar has nothing to show and the
    // focus stays, although a blocking field is already known.
    Key(Qt::Key_Return);
    EXPECT_FALSE(reason->isVisible()) << "no reason given";
    EXPECT_EQ(Focus(), _low->First);

    bar->SetValidationMessage(QStringLiteral("Pick a <b>choice</b>"));
    EXPECT_FALSE(reason->isVisible()) << "not before Enter asks";
    Key(Qt::Key_Return);
    EXPECT_EQ(_low->OkRuns, 0);
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->text(), QStringLiteral("Pick a <b>choice</b>"));
    // As plain text the tags in the message appear literally; with automatic detection a QLabel
    // could take them for markup.
    EXPECT_EQ(reason->textFormat(), Qt::PlainText);
    EXPECT_EQ(Focus(), _low->Choice);
    // Visible does not yet mean readable: the layout gives the label its size later, so this waits
    // until the text fits in width and height.
    EXPECT_TRUE(WaitUntil([&] {
        return reason->width() >= reason->fontMetrics().horizontalAdvance(reason->text()) &&
               reason->height() >= reason->fontMetrics().height();
    })) << "the reason has the room to be read";

    // Once the reason is gone, so is the text, and Enter runs OK again.
    bar->SetValidationMessage(QString());
    okAllowed = true;
    // The command has to announce that its answer changed; setting okAllowed alone tells neither
    // the bar nor the overlay.
    ok->RaiseCanExecuteChanged();
    EXPECT_FALSE(reason->isVisible());
    _low->First->setFocus();
    Key(Qt::Key_Return);
    EXPECT_EQ(_low->OkRuns, 1);
}
