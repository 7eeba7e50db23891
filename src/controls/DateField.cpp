/*
 * Turns what a user types or picks into one QDate and keeps the box, its mark and the signals in
 * step with it. Typed text goes through ParseTypedDate and a range check, a pick in the calendar
 * through Commit. Both update _date, which ShowDate writes into the box in the custom format, for
 * typed text only once editing ends. _textValid and _errorText are separate causes of the red
 * mark, which UpdateMark combines. Reading and showing both use the default QLocale.
 */
#include "controls/DateField.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QToolButton>

#include <algorithm>
#include <array>

#include "core/General.h"
#include "core/MessageBus.h"
#include "core/ToolTipText.h"

namespace {

// Day, month and year from numbers alone, in the order of the locale's short date pattern.
std::optional<QDate> ParseNumericDate(const QString &text, const QLocale &locale, int yearWithoutYear)
{
    // Two or three groups of digits: a single number or text with a month name leaves here and is
    // tried as a written-out date. Trailing dots and slashes pass, for forms such as "24.12.".
    static const QRegularExpression shape(QStringLiteral("^\\d{1,4}([./\\-\\s]+\\d{1,4}){1,2}[./\\s]*$"));
    if (!shape.match(text).hasMatch()) return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[./\\-\\s]+"));
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);

    int day = 0, month = 0, year = yearWithoutYear;
    // One or two digits fall into a hundred-year window: 49 gives 2049, 50 gives 1950. Three
    // digits are refused, as happens halfway through typing a four-digit year.
    auto readYear = [&year](const QString &part) {
        const int value = part.toInt();
        if (part.size() == 4)
            year = value;
        else if (part.size() <= 2)
            year = value <= 49 ? 2000 + value : 1900 + value; // two digits: 1950 to 2049
        else
            return false;
        return true;
    };
    if (parts[0].size() == 4) {
        // Year first, whatever the locale: 2024-01-03.
        if (parts.size() != 3 || !readYear(parts[0])) return std::nullopt;
        month = parts[1].toInt();
        day = parts[2].toInt();
    } else {
        const QString pattern = locale.dateFormat(QLocale::ShortFormat);
        // Sorting the pattern's letters by position gives the order of the fields. "M/d/yy" has M
        // at 0, d at 2 and y at 5, so "3/14" is month 3, day 14, and the year stays at
        // yearWithoutYear.
        std::array<std::pair<qsizetype, QChar>, 3> order{
            {{pattern.indexOf(QLatin1Char('d')), QLatin1Char('d')},
             {pattern.indexOf(QLatin1Char('M')), QLatin1Char('M')},
             {pattern.indexOf(QLatin1Char('y')), QLatin1Char('y')}}};
        std::sort(order.begin(), order.end());
        int index = 0;
        for (const auto &[position, field] : order) {
            if (field == QLatin1Char('y') && parts.size() == 2) continue; // day and month only
            if (index >= parts.size()) return std::nullopt;
            const QString &part = parts[index++];
            if (field == QLatin1Char('y')) {
                if (!readYear(part)) return std::nullopt;
            } else if (part.size() > 2) {
                return std::nullopt;
            } else if (field == QLatin1Char('d')) {
                day = part.toInt();
            } else {
                month = part.toInt();
            }
        }
        if (index != parts.size()) return std::nullopt;
    }
    // The numbers are not range-checked while they are read; a month 13 or a 30 February is
    // rejected here.
    const QDate date(year, month, day);
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<QDate> ParseCultureDate(const QString &text, const QLocale &locale, int yearWithoutYear)
{
    // Numbers go first, so that two-digit years follow the window in ParseNumericDate and not
    // QLocale's own reading.
    if (const auto date = ParseNumericDate(text, locale, yearWithoutYear)) return date;
    // Written-out forms such as "3 January 2024" or "January 3, 2024".
    for (const QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
        const QDate date = locale.toDate(text, type);
        if (date.isValid()) return date;
    }
    return std::nullopt;
}

} // namespace

std::optional<QDate> DateField::ParseTypedDate(const QString &typed, const QLocale &locale,
                                               const QString &customFormat,
                                               std::optional<int> yearWithoutYear)
{
    const int year = yearWithoutYear.value_or(QDate::currentDate().year());
    const QString text = typed.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // Where the date starts after a day's name: after its comma ("Fr., 24.12."), or at the first
    // digit when the language writes none ("ven. 24/12").
    qsizetype dateStart = text.indexOf(QLatin1Char(','));
    if (dateStart >= 0) {
        ++dateStart;
    } else if (text.front().isLetter()) {
        dateStart = 0;
        while (dateStart < text.size() && !text[dateStart].isDigit())
            ++dateStart;
    }
    // Text that starts with a digit and has no comma leaves dateStart at -1 and skips this block.
    // The day's name is dropped unread, so a wrong one does no harm. In "ddd, dd.MM.yyyy" start
    // moves from 3 to 5, which leaves "dd.MM.yyyy".
    if (customFormat.size() >= 3 && customFormat.startsWith(QLatin1String("ddd")) && dateStart >= 0) {
        qsizetype start = 3;
        while (start < customFormat.size() && !customFormat[start].isLetter())
            ++start;
        const QString shortFormat = customFormat.mid(start);
        const QString dateText = text.mid(dateStart).trimmed();
        const QDate exact = locale.toDate(dateText, shortFormat);
        if (exact.isValid()) return exact;
        // Any day name before the date, then what the user typed for the date.
        if (const auto date = ParseCultureDate(dateText, locale, year)) return date;
    }
    // Also reached when the part after the comma was no date: "January 3, 2024" leaves only "2024"
    // above, which fails, so the whole text is tried here.
    return ParseCultureDate(text, locale, year);
}

DateField::DateField(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    _editor = new QLineEdit(this);
    _editor->setObjectName(QStringLiteral("DateFieldEditor"));
    // The field fills the box's height, as tall as the dialog's other fields.
    _editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _calendarButton = new QToolButton(this);
    _calendarButton->setObjectName(QStringLiteral("DateFieldCalendarButton"));
    _calendarButton->setText(QStringLiteral("\u25BE"));
    _calendarButton->setFocusPolicy(Qt::NoFocus);
    _calendarButton->setAutoRaise(true);
    layout->addWidget(_editor, 1);
    layout->addWidget(_calendarButton);
    setFocusProxy(_editor);
    setFocusPolicy(Qt::StrongFocus);
    // textEdited fires for the user's edits and not for setText, so ShowDate can write to the box
    // without coming back into OnTextEdited.
    connect(_editor, &QLineEdit::textEdited, this, &DateField::OnTextEdited);
    // A readable date is shown in the field's format once typing ends; anything else stays.
    connect(_editor, &QLineEdit::editingFinished, this, [this] {
        if (_textValid) ShowDate();
    });
    connect(_calendarButton, &QToolButton::clicked, this, &DateField::ShowCalendar);
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { UpdateMark(); });
}

// The range from SetDateRange is not applied here. A null date empties the box and counts as
// valid, whereas a box the user empties is marked invalid.
void DateField::SetDate(const QDate &date)
{
    _date = date;
    ShowDate();
    SetTextValid(true);
}

void DateField::SetCustomFormat(const QString &format)
{
    _customFormat = format;
    ShowDate();
}

void DateField::SetFirstDayOfWeek(Qt::DayOfWeek day)
{
    _firstDayOfWeek = day;
    if (_calendar) _calendar->setFirstDayOfWeek(day);
}

void DateField::SetDateRange(const QDate &minimum, const QDate &maximum)
{
    _minimum = minimum;
    _maximum = maximum;
}

void DateField::SetCalendarRange(const QDate &minimum, const QDate &maximum)
{
    _calendarMinimum = minimum;
    _calendarMaximum = maximum;
}

void DateField::SetTextValid(bool valid)
{
    // TextValidityChanged is raised only on a real switch. The field is set before UpdateMark,
    // which reads it, and before the signal, whose receivers may ask HasValidText.
    if (valid == _textValid) return;
    _textValid = valid;
    UpdateMark();
    emit TextValidityChanged(valid);
}

void DateField::SetErrorText(const QString &reason)
{
    if (reason == _errorText) return;
    _errorText = reason;
    UpdateMark();
}

void DateField::UpdateMark()
{
    const bool marked = !_textValid || !_errorText.isEmpty();
    _editor->setStyleSheet(
        marked ? QStringLiteral("QLineEdit { border: 1px solid #D32F2F; background: #FFEBEE; }") : QString());
    // The dialog's specific reason wins over the general message for unreadable text.
    QString reason = _errorText;
    if (reason.isEmpty() && !_textValid)
        reason = General::GetResource(QStringLiteral("ValidationInvalidDate"));
    _editor->setToolTip(ToolTipText::Plain(reason));
}

void DateField::ShowDate()
{
    const QString text = _date.isValid() ? QLocale().toString(_date, _customFormat) : QString();
    // setText moves the cursor to the end and clears the undo history, so equal text is left
    // alone.
    if (_editor->text() != text) _editor->setText(text);
}

void DateField::OnTextEdited(const QString &text)
{
    // Half-typed text can already be a date: in a day-first locale "24.12.2" gives 24 December
    // 2002 and is emitted before "24.12.2024" is complete. The box is not rewritten here, as that
    // would disturb the typing.
    const auto date = ParseTypedDate(text, QLocale(), _customFormat, _yearWithoutYear);
    const bool valid = date && *date >= _minimum && *date <= _maximum;
    // Taken while typing, so Enter in the dialog saves what the box shows.
    if (valid && *date != _date) {
        _date = *date;
        emit DateChanged(_date);
    }
    SetTextValid(valid);
}

// The text is rewritten and marked valid even when the picked day equals the kept one, since the
// box may hold unreadable text. Unlike in OnTextEdited, validity is settled before DateChanged
// goes out.
void DateField::Commit(const QDate &date)
{
    if (!date.isValid()) return;
    const bool changed = date != _date;
    _date = date;
    ShowDate();
    SetTextValid(true);
    if (changed) emit DateChanged(_date);
}

void DateField::ShowCalendar()
{
    if (!_calendar) {
        _calendar = new QCalendarWidget(this);
        _calendar->setWindowFlags(Qt::Popup);
        _calendar->setObjectName(QStringLiteral("DateFieldCalendar"));
        _calendar->setGridVisible(false);
        _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        connect(_calendar, &QCalendarWidget::clicked, this, [this](QDate date) {
            _calendar->hide();
            Commit(date);
            _editor->setFocus(Qt::PopupFocusReason);
        });
        // A double click can raise this after clicked for the same day; Commit then finds no
        // change and emits nothing more.
        connect(_calendar, &QCalendarWidget::activated, this, [this](QDate date) {
            _calendar->hide();
            Commit(date);
        });
    }
    _calendar->setFirstDayOfWeek(_firstDayOfWeek);
    // The narrower limit wins on each side. With dates from 1980 to 2200, a calendar minimum of
    // 1970 still gives 1980, and one of 2024 gives 2024.
    _calendar->setDateRange(std::max(_minimum, _calendarMinimum.isValid() ? _calendarMinimum : _minimum),
                            std::min(_maximum, _calendarMaximum.isValid() ? _calendarMaximum : _maximum));
    _calendar->setLocale(QLocale());
    QTextCharFormat today;
    today.setFontWeight(QFont::Bold);
    today.setForeground(QColor(0x28, 0x54, 0xC5));
    // A null date clears the formats of all days, so the bold mark of an earlier "today" does not
    // remain when the pop-up is reused after midnight.
    _calendar->setDateTextFormat(QDate(), QTextCharFormat());
    _calendar->setDateTextFormat(QDate::currentDate(), today);
    if (_date.isValid()) _calendar->setSelectedDate(_date);
    _calendar->adjustSize();
    _calendar->move(mapToGlobal(QPoint(0, height())));
    _calendar->show();
    _calendar->setFocus(Qt::PopupFocusReason);
}

void DateField::changeEvent(QEvent *event)
{
    // ShowDate formats with the default QLocale, so the text must be written again; the tool tip
    // follows separately through CultureChangedEvent.
    if (event->type() == QEvent::LocaleChange) ShowDate();
    QWidget::changeEvent(event);
}
