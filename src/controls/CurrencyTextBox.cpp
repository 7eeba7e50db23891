/*
 * Holds an amount as text in both _text and the inner line edit, and switches it between a plain
 * form for editing and a formatted one for display. The event filter screens typed input and
 * follows the focus, while SetText is the one place that stores the text and signals a change.
 * _isUpdatingText marks changes made by the code itself, so that they are not echoed between the
 * two. Edits in the inner field are followed only after the first show.
 */
#include "controls/CurrencyTextBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <optional>

#include "core/AmountParser.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "core/Money.h"
#include "mvvm/UiDispatcher.h"

namespace {

std::optional<Money> ParseAmount(const QString &text)
{
    // A fresh QLocale takes the default locale at each call, so parsing follows a change of it.
    return AmountParser::TryParse(text, QLocale());
}

// "0.00" of the value in the current culture: no groups, two decimals.
QString EditForm(Money value)
{
    // TicksPerUnit / 100 is the number of ticks in a cent. An amount of -1234.5 gives -123450
    // cents, from which "1234", the decimal mark, "50" and the sign are put together below.
    const std::int64_t cents = value.RoundToCents().Ticks() / (Money::TicksPerUnit / 100);
    // Negating in unsigned arithmetic also covers the smallest 64-bit value, whose magnitude has
    // no signed form.
    const std::uint64_t magnitude =
        cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    // The cents are padded to two digits, so 5 becomes "05".
    QString text = QString::number(magnitude / 100) + QLocale().decimalPoint() +
                   QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    if (cents < 0) text.prepend(QLocale().negativeSign());
    return text;
}

QString DisplayForm(Money value)
{
    return General::FormatMoney(value);
}

bool IsBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

CurrencyTextBox::CurrencyTextBox(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _innerTextBox = new QLineEdit(this);
    _innerTextBox->setObjectName(QStringLiteral("InnerTextBox"));
    _innerTextBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The field fills the box's height, as tall as the dialog's other fields.
    _innerTextBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(_innerTextBox);
    // Focus given to this widget goes to the line edit, so a dialog can treat the box as a single
    // field.
    setFocusProxy(_innerTextBox);
    setFocusPolicy(_innerTextBox->focusPolicy());

    UpdateWatermark();
    _innerTextBox->installEventFilter(this);
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { RefreshFormatting(); });
}

void CurrencyTextBox::SetText(const QString &text)
{
    const QString value = text.isNull() ? QStringLiteral("") : text;
    if (value == _text) return;
    _text = value;
    // Text that came from the line edit already matches it; writing it back would move the caret.
    if (!_isUpdatingText && _innerTextBox->text() != _text) {
        SetInnerText(_text);
        // A value put in while the user is in the box (the next entry after a save, a template's
        // amount) is selected, so that what is typed next replaces it instead of joining it.
        if (_innerTextBox->hasFocus()) _innerTextBox->selectAll();
    }
    // The mark is brought up to date before the signal, so handlers find it matching the new text.
    UpdateErrorMark();
    emit TextChanged(_text);
}

void CurrencyTextBox::UpdateErrorMark()
{
    // Text on its way to an amount is not marked while it is being typed.
    const bool typing = _innerTextBox->hasFocus() && AmountParser::IsAmountOnItsWay(_text, QLocale());
    const bool unreadable = !IsBlank(_text) && !typing && !ParseAmount(_text);
    // Stops when nothing changes, since setting a style sheet makes the widget work out its style
    // again, and this runs on each change of the text.
    if (unreadable == _innerTextBox->property("unreadable").toBool()) return;
    _innerTextBox->setProperty("unreadable", unreadable);
    _innerTextBox->setStyleSheet(
        unreadable ? QStringLiteral("QLineEdit { border: 1px solid #D32F2F; background: #FFEBEE; }")
                   : QString());
}

// Stores text without writing it to the line edit. TextChanged is still emitted when the string
// differs, even if only the format of the amount changed.
void CurrencyTextBox::SetTextInternal(const QString &text)
{
    _isUpdatingText = true;
    SetText(text);
    _isUpdatingText = false;
}

void CurrencyTextBox::SetInnerText(const QString &text)
{
    // The former value is put back instead of false, so a surrounding update stays marked.
    const bool was = _isUpdatingText;
    _isUpdatingText = true;
    _innerTextBox->setText(text);
    _isUpdatingText = was;
}

void CurrencyTextBox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Formatting is repeated at each show, but the connection below is made only once, as a second
    // one would run the handler twice for each edit.
    RefreshFormatting();
    if (_hasLoadedOnce) return;
    _hasLoadedOnce = true;
    UiDispatcher::Post(
        DispatcherPriority::Default,
        [this] {
            _isInitialized = true;
            connect(_innerTextBox, &QLineEdit::textChanged, this, [this](const QString &inner) {
                // Skips changes made by SetInnerText, whose callers take care of _text themselves.
                if (!_isUpdatingText && inner != _text) SetText(inner);
            });
        },
        this);
}

bool CurrencyTextBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _innerTextBox) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Shortcuts such as paste are not screened here; their text arrives through textChanged
        // and is marked if it cannot be read.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) break;
        // Returning true swallows the key. Backspace and Return carry only control characters,
        // which OnTextInput lets through.
        if (!key->text().isEmpty() && !OnTextInput(key->text())) return true;
        break;
    }
    case QEvent::InputMethod: {
        auto *im = static_cast<QInputMethodEvent *>(event);
        if (!im->commitString().isEmpty() && !OnTextInput(im->commitString())) {
            // A refused commit is replaced by an event with the same composition text and nothing
            // to commit, so the line edit's composition state stays current. With its empty commit
            // string the new event passes this filter.
            QInputMethodEvent cleared(im->preeditString(), im->attributes());
            QCoreApplication::sendEvent(_innerTextBox, &cleared);
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        OnGotFocus(static_cast<QFocusEvent *>(event)->reason());
        break;
    case QEvent::FocusOut:
        OnLostFocus();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool CurrencyTextBox::OnTextInput(const QString &input)
{
    const QLocale culture;
    const QString decimal = culture.decimalPoint();
    const QString group = culture.groupSeparator();
    // The other culture's decimal mark: "85.40" typed in German means 85,40.
    const QChar otherDecimal = decimal == u"," ? u'.' : u',';
    bool printable = false;
    for (QChar c : input) {
        if (c.category() == QChar::Other_Control) continue;
        printable = true;
        // Any white space is let through here, which covers an ordinary space typed where the
        // culture groups digits with a no-break space.
        const bool allowed = (c >= u'0' && c <= u'9') || decimal == c || group == c || c == otherDecimal ||
                             c.isSpace() || c == u'-' || c == u'+';
        // One character outside the set refuses the whole input, which matters when an input
        // method commits several at once.
        if (!allowed) return false;
    }
    if (!printable) return true;

    // Typing replaces the selection, as in every text field.
    QString proposed = _innerTextBox->text();
    if (_innerTextBox->hasSelectedText()) {
        const int start = _innerTextBox->selectionStart();
        proposed.replace(start, _innerTextBox->selectedText().size(), input);
    } else {
        proposed.insert(_innerTextBox->cursorPosition(), input);
    }

    // The text is judged as it would stand after the input, not by the new character alone: "5"
    // typed at position 1 of "12" is checked as "152".
    return !AmountParser::IsRefusedWhileTyping(proposed, culture);
}

void CurrencyTextBox::OnGotFocus(Qt::FocusReason reason)
{
    // Blank text has nothing to convert, and unreadable text fails the parse below, so both stay
    // as they are for the user to correct.
    if (_isUpdatingText || IsBlank(_text)) return;
    if (auto value = ParseAmount(_text)) {
        // The line edit gets the plain form first and _text then takes over the same string, which
        // keeps the two equal.
        SetInnerText(EditForm(*value));
        SetTextInternal(_innerTextBox->text());
        _innerTextBox->selectAll();
        if (reason == Qt::MouseFocusReason) {
            // The click that focused the field would otherwise place the caret and drop the selection.
            UiDispatcher::Post(
                DispatcherPriority::Input, [this] { _innerTextBox->selectAll(); }, this);
        }
    }
}

void CurrencyTextBox::OnLostFocus()
{
    // Text excused as half typed is judged now. This cannot be left to SetText, which is not
    // reached below when the text is unreadable.
    UpdateErrorMark();
    if (_isUpdatingText || IsBlank(_text)) return;
    if (auto value = ParseAmount(_text)) {
        SetInnerText(DisplayForm(*value));
        SetTextInternal(_innerTextBox->text());
    }
    // Unreadable text stays as typed: the dialog marks it, rather than losing what was meant.
}

// Brings a readable amount into display form and the placeholder into the current culture;
// unreadable text is left alone.
void CurrencyTextBox::RefreshFormatting()
{
    if (_isUpdatingText) return;
    try {
        if (IsBlank(_text)) {
            UpdateWatermark();
            return;
        }
        if (auto value = ParseAmount(_text)) {
            SetInnerText(DisplayForm(*value));
            SetTextInternal(_innerTextBox->text());
            UpdateWatermark();
        }
    } catch (...) {
        // formatting is cosmetic; the text stays as it is
    }
}

void CurrencyTextBox::UpdateWatermark()
{
    // The placeholder is a zero amount sent through the same formatting as real values, so it
    // looks like them.
    _innerTextBox->setPlaceholderText(DisplayForm(Money()));
}
