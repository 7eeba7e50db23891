/*
 * Checks a date box in two ways. The parsing tests call ParseTypedDate directly with tables of
 * cultures and typed strings; the widget tests send key presses to a box in an active window and
 * read back its value, text, style sheet, tool tip and signals. Both tables build the format
 * alike, "ddd, " before the culture's short date pattern, and compare a refusal as an invalid
 * date. The widget tests make German the default locale before they create the box and restore the
 * old default as their last step.
 */
#include "controls/DateField.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "core/General.h"

namespace {

// Expected value for input typed without a year: called without a year argument, the parser is to
// take the current one. A fixed year here would hold only until the next New Year.
QDate ThisYear(int month, int day)
{
    return QDate(QDate::currentDate().year(), month, day);
}

} // namespace

TEST(DateFieldTest, TypedDatesAreReadAsTheUserMeantThemInEachCulture)
{
    const QDate jan3(2024, 1, 3);
    const struct
    {
        const char *culture;
        const char *typed;
        QDate expected; // invalid: refused
    } cases[] = {
        {"de_DE", "3.1.24", jan3},
        {"de_DE", "03.01.2024", jan3},
        {"de_DE", "Mi., 03.01.2024", jan3},
        {"de_DE", "Mo, 3.1.2024", jan3}, // any day name before the comma
        {"de_DE", "3.1.", ThisYear(1, 3)},
        {"de_DE", "3.1.99", QDate(1999, 1, 3)},
        {"de_DE", "2024-01-03", jan3},
        {"de_DE", "31.2.2024", {}},
        {"de_DE", "1/3/2024", QDate(2024, 3, 1)}, // other separators keep the order
        {"de_DE", "3.1.202", {}},
        {"en_US", "1/3/2024", jan3},
        {"en_US", "1/3/24", jan3},
        {"en_US", "Wed, 1/3/2024", jan3},
        {"en_US", " 01/03/2024 ", jan3},
        {"en_US", "13/1/2024", {}},
        {"en_US", "soon", {}},
        {"fr_FR", "3/1/2024", jan3},
        {"fr_FR", "03/01/24", jan3},
        {"fr_FR", "mer., 03/01/2024", jan3},
        {"fr_FR", "mer. 03/01/2024", jan3}, // as French writes it, without a comma
        {"fr_FR", "3.1.2024", jan3},
        {"fr_FR", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.culture) + " " + c.typed);
        const QLocale locale(QString::fromLatin1(c.culture));
        const QString format = QStringLiteral("ddd, ") + General::GetLocalizedShortDateFormat(locale);
        const auto parsed = DateField::ParseTypedDate(QString::fromUtf8(c.typed), locale, format);
        // A refusal arrives as an empty optional and becomes a null QDate, which equals the {} of
        // the table. So "31.2.2024" passes only if no valid date came back, and one comparison
        // serves accepted and refused rows.
        EXPECT_EQ(parsed.value_or(QDate()), c.expected);
    }
}

// In a file bound to another year (after a year-end close), a date typed without a year is one of
// that year; with a year typed, the year typed.
TEST(DateFieldTest, DatesWithoutAYearTakeTheGivenYear)
{
    // Next year is never the clock's year, so a parser that ignored the argument would fail the
    // rows typed without a year.
    const int other = QDate::currentDate().year() + 1;
    // The 29.2. row follows the leap years: with 2028 as the other year a real date is expected,
    // with 2027 QDate(2027, 2, 29) is invalid and the text has to be refused, not moved to 28
    // February or 1 March.
    const struct
    {
        const char *culture;
        const char *typed;
        QDate expected;
    } cases[] = {
        {"de_DE", "01.01.", QDate(other, 1, 1)},
        {"de_DE", "Fr, 3.1.", QDate(other, 1, 3)},
        {"de_DE", "29.2.", QDate(other, 2, 29).isValid() ? QDate(other, 2, 29) : QDate()},
        {"de_DE", "01.01.2026", QDate(2026, 1, 1)},
        {"en_US", "12/31", QDate(other, 12, 31)},
        {"fr_FR", "31/12", QDate(other, 12, 31)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.culture) + " " + c.typed);
        const QLocale locale(QString::fromLatin1(c.culture));
        const QString format = QStringLiteral("ddd, ") + General::GetLocalizedShortDateFormat(locale);
        const auto parsed = DateField::ParseTypedDate(QString::fromUtf8(c.typed), locale, format, other);
        EXPECT_EQ(parsed.value_or(QDate()), c.expected);
    }
}

// A reason given from outside (a date of another year) marks the box as text that is no date
// does, and both say why in the box's tool tip.
TEST(DateFieldTest, AReasonOrUnreadableTextMarksTheBoxWithItsToolTip)
{
    // A default-constructed QLocale takes the current default, so this keeps the value to put
    // back. The default is shared by the whole process, and tests running later would otherwise
    // see German.
    const QLocale old;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new DateField(&window);
    layout->addWidget(field);
    field->SetCustomFormat(General::GetLocalizedShortDateFormat());
    field->SetDate(QDate(2026, 5, 1));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(field->Editor()->styleSheet().isEmpty());
    EXPECT_TRUE(field->Editor()->toolTip().isEmpty());

    field->SetErrorText(QStringLiteral("Outside the file's year 2027"));
    // Kept to compare with the style for unreadable text further down: both kinds of error have to
    // look the same, whatever the exact style is.
    const QString marked = field->Editor()->styleSheet();
    EXPECT_TRUE(marked.contains(QStringLiteral("border"))) << marked.toStdString();
    EXPECT_EQ(field->Editor()->toolTip(), QStringLiteral("Outside the file's year 2027"));
    field->SetErrorText(QString());
    EXPECT_TRUE(field->Editor()->styleSheet().isEmpty());
    EXPECT_TRUE(field->Editor()->toolTip().isEmpty());

    field->Editor()->setFocus();
    // With the whole text selected, the first key replaces the shown date; otherwise the keys
    // would be mixed into 01.05.2026.
    field->Editor()->selectAll();
    QTest::keyClicks(field->Editor(), QStringLiteral("32.12."));
    EXPECT_FALSE(field->HasValidText());
    EXPECT_EQ(field->Editor()->styleSheet(), marked) << "marked as a date of another year is";
    EXPECT_EQ(field->Editor()->toolTip(), General::GetResource(QStringLiteral("ValidationInvalidDate")));
    QLocale::setDefault(old);
}

TEST(DateFieldTest, TypingTakesAValidDateAtOnceAndKeepsNonsenseMarked)
{
    const QLocale old;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new DateField(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    field->SetCustomFormat(QStringLiteral("ddd, ") + General::GetLocalizedShortDateFormat());
    field->SetDate(QDate(2024, 5, 1));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Created after SetDate, so the signals seen here come from typing alone.
    QSignalSpy changed(field, &DateField::DateChanged);

    field->Editor()->setFocus();
    field->Editor()->selectAll();
    QTest::keyClicks(field->Editor(), QStringLiteral("3.1.24"));
    EXPECT_EQ(field->Date(), QDate(2024, 1, 3));
    // At least one, not exactly one: text on the way to "3.1.24" can already be a date, as "3.1."
    // is one of the current year. Only the last signal has to carry the final date.
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toDate(), QDate(2024, 1, 3));

    EXPECT_TRUE(field->HasValidText());

    // Nonsense keeps the last date as the value, but the box keeps what was typed and is marked
    // invalid, also after leaving it, so the dialog can refuse it.
    QSignalSpy validity(field, &DateField::TextValidityChanged);
    QTest::keyClicks(field->Editor(), QStringLiteral("xx"));
    other->setFocus();
    EXPECT_EQ(field->Date(), QDate(2024, 1, 3));
    EXPECT_EQ(field->Editor()->text(), QStringLiteral("3.1.24xx"));
    EXPECT_FALSE(field->HasValidText());
    // Two wrong characters and leaving the box give one signal: it tells of a change between valid
    // and invalid, not of each key.
    ASSERT_EQ(validity.count(), 1);
    EXPECT_FALSE(validity.last().at(0).toBool());

    // Fixed, leaving the box shows the date in full again.
    field->Editor()->setFocus();
    // One Backspace for each x, which leaves "3.1.24" and so a readable date again.
    QTest::keyClick(field->Editor(), Qt::Key_Backspace);
    QTest::keyClick(field->Editor(), Qt::Key_Backspace);
    EXPECT_TRUE(field->HasValidText());
    other->setFocus();
    EXPECT_EQ(field->Editor()->text(), QLocale().toString(QDate(2024, 1, 3), field->CustomFormat()));
    // Checks the digits apart from the day name, whose spelling comes from Qt's locale data.
    EXPECT_TRUE(field->Editor()->text().endsWith(QStringLiteral("03.01.2024")));
    QLocale::setDefault(old);
}
