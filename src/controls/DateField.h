#pragma once

#include <QDate>
#include <QLocale>
#include <QPointer>
#include <QWidget>

#include <optional>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

// A date entry: a text box showing the date in a custom format, and a calendar button. Typed
// text is read leniently (ParseTypedDate) as the user types. Text that does not read as a date
// in range keeps the last valid date as Date() but stays as typed, marked invalid
// (HasValidText false) until it is fixed or the date is set anew: the dialog blocks OK on it,
// so a typo never books on another day. UI thread only.
class DateField : public QWidget
{
    Q_OBJECT

public:
    explicit DateField(QWidget *parent = nullptr);

    QDate Date() const { return _date; }
    // Shows the date; raises no DateChanged.
    void SetDate(const QDate &date);
    QString CustomFormat() const { return _customFormat; }
    void SetCustomFormat(const QString &format);
    void SetFirstDayOfWeek(Qt::DayOfWeek day);
    // The dates typed text may give.
    void SetDateRange(const QDate &minimum, const QDate &maximum);
    // The dates the calendar pop-up offers (within the date range); null dates: the date range.
    void SetCalendarRange(const QDate &minimum, const QDate &maximum);
    bool HasValidText() const { return _textValid; }
    // The year of a date typed without one (day and month alone); none: the current year.
    void SetYearForDatesWithoutYear(std::optional<int> year) { _yearWithoutYear = year; }
    // Why the dialog refuses the date in the box (for example a date outside the file's year); the
    // field is marked as for text that is no date, with the reason as its tool tip. Empty: no reason.
    void SetErrorText(const QString &reason);
    QString ErrorText() const { return _errorText; }
    QLineEdit *Editor() const { return _editor; }
    QToolButton *CalendarButton() const { return _calendarButton; }

    // Reads what a user types for a date in `locale`: with a custom format "ddd, <short date>" (or
    // "ddd <short date>") the part after the day's name (after its comma, else from the first
    // digit) in that short date; otherwise the locale's short date with
    // two- or four-digit years, day and month without leading zeros, day and month alone (in
    // `yearWithoutYear`, else this year), or yyyy-MM-dd. None for anything else, invalid dates
    // included.
    static std::optional<QDate> ParseTypedDate(const QString &text, const QLocale &locale,
                                               const QString &customFormat,
                                               std::optional<int> yearWithoutYear = std::nullopt);

signals:
    // A date the user typed or picked.
    void DateChanged(const QDate &date);
    void TextValidityChanged(bool valid);

protected:
    void changeEvent(QEvent *event) override;

private:
    void ShowDate();
    void OnTextEdited(const QString &text);
    void ShowCalendar();
    void Commit(const QDate &date);
    void SetTextValid(bool valid);
    void UpdateMark();

    QDate _date;
    QString _customFormat = QStringLiteral("yyyy-MM-dd");
    Qt::DayOfWeek _firstDayOfWeek = Qt::Monday;
    QDate _minimum = QDate(1980, 1, 1);
    QDate _maximum = QDate(2200, 12, 31);
    QDate _calendarMinimum;
    QDate _calendarMaximum;
    bool _textValid = true;
    std::optional<int> _yearWithoutYear;
    QString _errorText;
    QLineEdit *_editor;
    QToolButton *_calendarButton;
    QPointer<QCalendarWidget> _calendar;
};
