/*
 * Tests the amount field through real focus changes and key events: what may be typed, how the
 * text changes when the field gains or loses focus, and how it follows a change of culture. While
 * focused, the field shows the amount without grouping and fully selected; on leaving, it shows a
 * readable amount grouped with two decimals. Text that cannot be read as an amount is kept and
 * marked by the "unreadable" property. Most checks look at both the inner line edit, which the
 * user sees, and the field's own Text.
 */
#include "controls/CurrencyTextBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "core/Events.h"
#include "core/MessageBus.h"
#include "support/ScopedCulture.h"
#include "support/TestEnvironment.h"

namespace {

// The window owns the layout, the amount field and the second field, so the raw pointers stay
// valid as long as _window does. The second field exists only to take the focus away.
class CurrencyFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(_window.get());
        _box = new CurrencyTextBox(_window.get());
        _other = new QLineEdit(_window.get());
        layout->addWidget(_box);
        layout->addWidget(_other);
        _window->show();
        // Focus changes reach the widgets only in an active window, so nothing below would work
        // without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
        QCoreApplication::processEvents(); // the field starts passing edits on after it was shown
        FocusAway();
    }

    QLineEdit *Inner() const { return _box->InnerTextBox(); }

    void FocusBox()
    {
        Inner()->setFocus(Qt::TabFocusReason);
        // Focus may arrive with a delay, hence the wait. A failed assertion leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Inner(); }));
    }

    void FocusAway()
    {
        _other->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == _other; }));
    }

    // Sends one key press per character, so the filter sees every intermediate text. The key code
    // is 0 and the character travels as the event's text, which makes this independent of a
    // keyboard layout. The events go to whatever has the focus, so FocusBox must come first.
    void TypeText(const QString &text)
    {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
        }
    }

    std::unique_ptr<QWidget> _window;
    CurrencyTextBox *_box = nullptr;
    QLineEdit *_other = nullptr;
};

} // namespace

TEST_F(CurrencyFixture, TypingFilterKeepsOnlyWhatCanBecomeAnAmount)
{
    struct Case
    {
        const char *Culture;
        QString Typed;
        QString Expected;
    };
    const Case cases[] = {
        {"en_US", "12.5", "12.5"},
        {"en_US", "12.5.", "12.5."},        // a second decimal mark stays, to be marked
        {"en_US", "12.505", "12.50"},       // a third decimal
        {"en_US", "12a", "12"},             // a letter
        {"en_US", "100000000", "10000000"}, // the ninth digit goes beyond 99,999,999.99
        {"en_US", "99999999.99", "99999999.99"},
        {"en_US", "-5", "-5"},
        {"en_US", "+", "+"},
        {"en_US", "1,234.5", "1,234.5"},
        {"en_US", "12,5", "12,5"}, // the German decimal mark, read as 12.5
        {"de_DE", "12,5", "12,5"},
        {"de_DE", "12.5", "12.5"},   // the English decimal mark, read as 12,5
        {"de_DE", "85.40", "85.40"}, // likewise 85,40
        {"de_DE", "12,5,", "12,5,"},
        {"de_DE", "12,3,4", "12,3,4"}, // not silently 12,34
        {"fr_FR", "12,75", "12,75"},
        {"fr_FR", "1 234,5", "1 234,5"},
        {"fr_FR", "12.5", "12.5"}, // the English decimal mark, read as 12,5
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.Culture), c.Typed).toStdString());
        ScopedCulture culture(c.Culture);
        // Empties the field while it is not focused; each round ends with FocusAway, so the next
        // one starts the same way.
        _box->SetText("");
        FocusBox();
        TypeText(c.Typed);
        EXPECT_EQ(Inner()->text(), c.Expected);
        EXPECT_EQ(_box->Text(), c.Expected);
        FocusAway();
    }
}

TEST_F(CurrencyFixture, FocusSwitchesBetweenGroupedAndPlainFormsPerCulture)
{
    struct Case
    {
        const char *Culture;
        QString Typed;
        QString Display;
        QString Edit;
        QString Watermark;
    };
    // Each row follows one amount through its forms: in en_US, 1234.5 is shown as 1,234.50 after
    // leaving and as 1234.50 on return. French groups with the narrow no-break space U+202F, which
    // is gone again in the edit form.
    const Case cases[] = {
        {"en_US", "1234.5", "1,234.50", "1234.50", "0.00"},
        {"de_DE", "1234,5", "1.234,50", "1234,50", "0,00"},
        {"fr_FR", "1234,5", QStringLiteral("1\u202F234,50"), "1234,50", "0,00"},
        {"en_US", "-5", "-5.00", "-5.00", "0.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Culture);
        ScopedCulture culture(c.Culture);
        _box->SetText("");
        // Tells the field that the culture has changed; the empty field must have its new
        // watermark by the next line.
        MessageBus::Current().SendMessage(CultureChangedEvent(QLocale()));
        EXPECT_EQ(Inner()->placeholderText(), c.Watermark);
        FocusBox();
        TypeText(c.Typed);
        FocusAway();
        EXPECT_EQ(Inner()->text(), c.Display);
        EXPECT_EQ(_box->Text(), c.Display);
        FocusBox();
        EXPECT_EQ(Inner()->text(), c.Edit);
        EXPECT_EQ(Inner()->selectedText(), c.Edit);
        FocusAway();
    }
}

TEST_F(CurrencyFixture, TypingReplacesTheSelectedAmount)
{
    ScopedCulture culture("en_US");
    // This is the largest amount allowed, so a 7 added to it would be refused. The key is accepted
    // only if the filter judges the text as it will be once the selection is replaced.
    _box->SetText("99999999.99");
    FocusBox();
    ASSERT_EQ(Inner()->selectedText(), "99999999.99");
    TypeText("7");
    EXPECT_EQ(Inner()->text(), "7");
    EXPECT_EQ(_box->Text(), "7");
}

// A value the program puts in while the user is in the box (the next entry after a save) is
// replaced by what is typed next, key by key as a keyboard sends it.
TEST_F(CurrencyFixture, TextSetWhileFocusedIsReplacedByTyping)
{
    ScopedCulture culture("de_DE");
    _box->SetText("5,00");
    FocusBox();
    // End also drops the selection made on entering the field, so the selection checked below must
    // come from SetText.
    QTest::keyClick(Inner(), Qt::Key_End); // the caret after the text, as after typing it
    _box->SetText("0,00");
    EXPECT_EQ(Inner()->selectedText(), "0,00");
    QTest::keyClicks(QApplication::focusWidget(), "12,50");
    EXPECT_EQ(_box->Text(), "12,50");
}

TEST_F(CurrencyFixture, UnreadableTextStaysMarkedOnLeavingAndBlankStaysBlank)
{
    ScopedCulture culture("de_DE");
    FocusBox();
    // An amount that is still incomplete is not marked, whereas the second comma in "12,3,4" is
    // marked while typing goes on.
    TypeText("85.");
    EXPECT_FALSE(Inner()->property("unreadable").toBool()) << "on its way to 85.40";
    Inner()->selectAll();
    TypeText("12,3,4");
    EXPECT_TRUE(Inner()->property("unreadable").toBool());
    FocusAway();
    EXPECT_EQ(Inner()->text(), "12,3,4");
    EXPECT_EQ(_box->Text(), "12,3,4") << "the dialog sees what was typed and refuses it";
    EXPECT_TRUE(Inner()->property("unreadable").toBool());
    FocusBox();
    // Selecting all lets the new amount replace the marked text; once it can be read, the mark
    // must go.
    Inner()->selectAll();
    TypeText("12,34");
    FocusAway();
    EXPECT_EQ(_box->Text(), "12,34");
    EXPECT_FALSE(Inner()->property("unreadable").toBool());

    _box->SetText("");

    // Entering and leaving an empty field must not turn it into 0,00.
    FocusBox();
    FocusAway();
    EXPECT_EQ(_box->Text(), "");
}

TEST_F(CurrencyFixture, LanguageSwitchReformatsWhatStillParses)
{
    ScopedCulture en("en_US");
    _box->SetText("1234.5");
    MessageBus::Current().SendMessage(CultureChangedEvent(QLocale()));
    EXPECT_EQ(_box->Text(), "1,234.50");
    {
        ScopedCulture de("de_DE");
        // The text is set afresh because "1,234.50" was written for the other culture. The event
        // alone reformats it, as the field is not focused here.
        _box->SetText("1234");
        MessageBus::Current().SendMessage(CultureChangedEvent(QLocale()));
        EXPECT_EQ(_box->Text(), "1.234,00");
        // SetText takes the letter that typing would drop, and a text that is no amount must
        // survive the event unchanged.
        _box->SetText("x1");
        MessageBus::Current().SendMessage(CultureChangedEvent(QLocale()));
        EXPECT_EQ(_box->Text(), "x1");
    }
}
