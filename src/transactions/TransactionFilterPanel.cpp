/*
 * Builds the filter dialog's content as a two-column grid and ties its controls to the view model,
 * which holds the filter's state. The small helpers make styled or localized controls, and the
 * constructor places them before it binds anything, so that it can stop after the layout when
 * there is no view model. After that, edits go to the view model's setters and its property
 * notices come back to the controls. The buttons run its commands, and nothing here closes the
 * dialog. Date formats are applied once at the end of construction and again on each culture
 * change.
 */
#include "transactions/TransactionFilterPanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "accounts/AccountSelectorControl.h"
#include "controls/CurrencyTextBox.h"
#include "controls/DateField.h"
#include "controls/VectorIcon.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "core/ToolTipText.h"
#include "mvvm/Bindings.h"
#include "transactions/TransactionFilterPanelViewModel.h"

namespace {

// The key names a resource, not the text itself: the binding hands the localized text to the
// lambda, which puts it on the label. Both style and text are set here, so callers only place the
// result in the grid.
QLabel *Caption(QWidget *parent, const char *key)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: #666666; font-weight: 500;"));
    Bind::ResourceText(label, QString::fromLatin1(key), [label](const QString &t) { label->setText(t); });
    return label;
}

// Takes two different strings: name becomes the object name, by which the widget can be found, and
// key selects the localized text. Swapping them compiles without complaint.
QCheckBox *Check(QWidget *parent, const char *name, const char *key)
{
    auto *box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    Bind::ResourceText(box, QString::fromLatin1(key), [box](const QString &t) { box->setText(t); });
    return box;
}

// The transaction dialog's lenient date field: what is typed is what filters, or it is marked.
DateField *DateBox(QWidget *parent, const char *name)
{
    auto *edit = new DateField(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Dates from 1 January 1980 to 31 December 2200 are the range given to both bounds, so the
    // "from" and the "to" field accept the same dates.
    edit->SetDateRange(QDate(1980, 1, 1), QDate(2200, 12, 31));
    edit->setMinimumHeight(36);
    return edit;
}

// An amount box that cannot be read says why (the box marks itself); Apply waits for it.
void MarkAmount(CurrencyTextBox *box, const QString &text)
{
    // Uses the same test as CanApply, so the explanation and the blocked Apply agree. Blank text
    // counts as readable, which means that emptying the box also removes the tooltip.
    const bool readable = TransactionFilterPanelViewModel::IsReadableAmount(text);
    box->InnerTextBox()->setToolTip(
        readable ? QString()
                 : ToolTipText::Plain(General::GetResource(QStringLiteral("ValidationInvalidAmountError"))));
}

QLineEdit *Box(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumHeight(36);
    return edit;
}

// The program's amount box, as in the transaction dialog.
CurrencyTextBox *AmountBox(QWidget *parent, const char *name)
{
    auto *box = new CurrencyTextBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // As tall as the text boxes below it.
    box->InnerTextBox()->setMinimumHeight(36);
    return box;
}

// Two-way between an amount box and a text of the view model.
void BindAmount(CurrencyTextBox *box, TransactionFilterPanelViewModel *vm, const QString &name,
                std::function<QString()> get, std::function<void(const QString &)> set)
{
    // The comparison breaks the circle between the two directions. Typing raises TextChanged, the
    // setter stores the text and its notice comes back here, where both texts are already equal,
    // so the box is not rewritten under the user's cursor. Only a change from elsewhere, such as a
    // reset, reaches SetText.
    Bind::Property(vm, {name}, box, [box, get] {
        if (box->Text() != get()) box->SetText(get());
    });
    // The view model is the connection's context object, so Qt drops the connection when it is
    // destroyed and the captured setter is not called on a dead object.
    QObject::connect(box, &CurrencyTextBox::TextChanged, vm, [set](const QString &text) { set(text); });
}

QIcon ResetIcon()
{
    VectorIcon glyph(QStringLiteral("ResetIcon"));
    glyph.SetFill(QColor(0x66, 0x66, 0x66));
    // Twice the pixels, so that it stays sharp on scaled screens.
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    // With a ratio of 2, the 40 by 40 pixels count as 20 by 20 logical units for the painter. The
    // 20 by 20 rectangle below therefore fills the whole image, and the icon matches the button's
    // icon size.
    image.setDevicePixelRatio(2.0);
    // A new QImage holds uninitialized pixels; without this fill, the area around the glyph would
    // show random content.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is turned into an icon, so that
        // drawing is finished and the image is no longer in use as a paint device.
        QPainter painter(&image);
        glyph.Render(painter, QRectF(0, 0, 20, 20));
    }
    return VectorIcon::IconOf(image);
}

} // namespace

// The view model may be null: the panel then shows its controls without any binding. Otherwise
// SetBoundYear must have been called before construction, because the year is read only once
// below.
TransactionFilterPanel::TransactionFilterPanel(TransactionFilterPanelViewModel *vm, QWidget *parent)
    : QWidget(parent), _viewModel(vm)
{
    setObjectName(QStringLiteral("TransactionFilterPanel"));
    setMinimumWidth(350);
    setMaximumWidth(480);
    auto *grid = new QGridLayout(this);
    // Room between the fields and the frame, as on every other dialog.
    grid->setContentsMargins(20, 16, 20, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);

    // These two check boxes also serve as the captions of the date fields beneath them, which is
    // why no Caption is made for the dates.
    QCheckBox *useMin = Check(this, "FilterUseDateMinCheckBox", "FilterDateFrom");
    QCheckBox *useMax = Check(this, "FilterUseDateMaxCheckBox", "FilterDateTo");
    // The date fields are members because ApplyLocalizedDateFormats needs them after construction.
    // The other controls are locals, kept alive by their parent and captured by the bindings that
    // use them.
    _dateMin = DateBox(this, "FilterDateMinPicker");
    _dateMax = DateBox(this, "FilterDateMaxPicker");
    CurrencyTextBox *amountMin = AmountBox(this, "FilterAmountMinTextBox");
    CurrencyTextBox *amountMax = AmountBox(this, "FilterAmountMaxTextBox");
    auto *source = new AccountSelectorControl(this);
    source->setObjectName(QStringLiteral("FilterSourceAccountSelector"));
    auto *target = new AccountSelectorControl(this);
    target->setObjectName(QStringLiteral("FilterTargetAccountSelector"));
    QLineEdit *text = Box(this, "FilterTextTextBox");
    QLineEdit *voucher = Box(this, "FilterVoucherTextBox");
    QCheckBox *orLogic = Check(this, "FilterUseOrLogicCheckBox", "FilterOrLogic");
    QCheckBox *wholeWord = Check(this, "FilterWholeWordCheckBox", "FilterWholeWord");
    auto *reset = new QToolButton(this);
    reset->setObjectName(QStringLiteral("FilterResetButton"));
    reset->setIcon(ResetIcon());
    reset->setIconSize(QSize(20, 20));
    reset->setAutoRaise(true);
    reset->setFixedSize(32, 32);
    Bind::ResourceText(reset, QStringLiteral("FilterReset"),
                       [reset](const QString &t) { reset->setToolTip(t); });
    auto *apply = new QPushButton(this);
    apply->setObjectName(QStringLiteral("FilterApplyButton"));
    // Flat, as the OK buttons of the other dialogs: the native bevel washed the green out.
    apply->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #4CAF50; color: white; border: 0px; border-radius: 4px;"
        " padding: 8px 16px; font-weight: bold; }"
        "QPushButton:hover { background-color: #46A049; }"
        "QPushButton:pressed { background-color: #3D8E41; }"));
    Bind::ResourceText(apply, QStringLiteral("FilterApply"),
                       [apply](const QString &t) { apply->setText(t); });
    auto *close = new QPushButton(this);
    close->setObjectName(QStringLiteral("FilterCloseButton"));
    close->setStyleSheet(QStringLiteral("padding: 8px 16px;"));
    Bind::ResourceText(close, QStringLiteral("FilterClose"),
                       [close](const QString &t) { close->setText(t); });

    // The counter advances with the last item of each row: the left cell uses row, the right one
    // row++. So the check boxes take row 0, the date fields row 1, an empty gap row 2 and the
    // amount captions row 3. An inserted field needs no renumbering as long as it keeps to this.
    int row = 0;
    grid->addWidget(useMin, row, 0);
    grid->addWidget(useMax, row++, 1);
    grid->addWidget(_dateMin, row, 0);
    grid->addWidget(_dateMax, row++, 1);
    // An empty row with a minimum height serves as the gap between two groups of fields.
    grid->setRowMinimumHeight(row++, 8);
    grid->addWidget(Caption(this, "FilterAmountMin"), row, 0);
    grid->addWidget(Caption(this, "FilterAmountMax"), row++, 1);
    grid->addWidget(amountMin, row, 0);
    grid->addWidget(amountMax, row++, 1);
    grid->setRowMinimumHeight(row++, 8);
    // From here on each item spans one row and both columns, since account names and texts need
    // the full width.
    grid->addWidget(Caption(this, "SourceAccount"), row++, 0, 1, 2);
    grid->addWidget(source, row++, 0, 1, 2);
    grid->setRowMinimumHeight(row++, 8);
    grid->addWidget(Caption(this, "TargetAccount"), row++, 0, 1, 2);
    grid->addWidget(target, row++, 0, 1, 2);
    grid->setRowMinimumHeight(row++, 8);
    grid->addWidget(Caption(this, "Text"), row++, 0, 1, 2);
    grid->addWidget(text, row++, 0, 1, 2);
    grid->setRowMinimumHeight(row++, 8);
    grid->addWidget(Caption(this, "VoucherID"), row++, 0, 1, 2);
    grid->addWidget(voucher, row++, 0, 1, 2);
    grid->setRowMinimumHeight(row++, 12);
    auto *checks = new QHBoxLayout;
    checks->setSpacing(16);
    checks->addWidget(orLogic);
    checks->addWidget(wholeWord);
    // The stretch takes up the spare width and so pushes the reset button to the right edge.
    checks->addStretch();
    checks->addWidget(reset);
    grid->addLayout(checks, row++, 0, 1, 2);
    grid->setRowMinimumHeight(row++, 8);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(close);
    grid->addLayout(buttons, row++, 0, 1, 2);

    if (!vm) return;
    Bind::Checked(
        useMin, vm, QStringLiteral("UseDateMin"), [vm] { return vm->UseDateMin(); },
        [vm](bool v) { vm->SetUseDateMin(v); });
    Bind::Checked(
        useMax, vm, QStringLiteral("UseDateMax"), [vm] { return vm->UseDateMax(); },
        [vm](bool v) { vm->SetUseDateMax(v); });
    // A bound's field can be edited only while its box is ticked. Unticking keeps the date in the
    // view model, so ticking again brings it back; GetFilterCriteria leaves it out meanwhile.
    Bind::Property(vm, {QStringLiteral("UseDateMin"), QStringLiteral("UseDateMax")}, this, [this, vm] {
        _dateMin->setEnabled(vm->UseDateMin());
        _dateMax->setEnabled(vm->UseDateMax());
    });
    // Sets a field only when its date differs, so that a date just entered there does not come
    // back and replace what the user typed.
    Bind::Property(vm, {QStringLiteral("DateMin"), QStringLiteral("DateMax")}, this, [this, vm] {
        if (_dateMin->Date() != vm->DateMin()) _dateMin->SetDate(vm->DateMin());
        if (_dateMax->Date() != vm->DateMax()) _dateMax->SetDate(vm->DateMax());
    });
    // Read once and not bound to a property: a later SetBoundYear would move the default dates but
    // not the year that these fields add to a date typed without one.
    for (DateField *edit : {_dateMin, _dateMax})
        edit->SetYearForDatesWithoutYear(vm->BoundYear());
    connect(_dateMin, &DateField::DateChanged, vm, [vm](const QDate &d) { vm->SetDateMin(d); });
    connect(_dateMax, &DateField::DateChanged, vm, [vm](const QDate &d) { vm->SetDateMax(d); });
    // Validity travels apart from the date, because a QDate in the view model cannot tell that the
    // field now holds unreadable text. CanApply looks at these flags for the bounds that are
    // ticked.
    connect(_dateMin, &DateField::TextValidityChanged, vm, [vm](bool v) { vm->SetDateMinTextValid(v); });
    connect(_dateMax, &DateField::TextValidityChanged, vm, [vm](bool v) { vm->SetDateMaxTextValid(v); });
    // Follows the view model's texts rather than the boxes, so the marks are also updated when
    // Refill or ResetFilter changes an amount.
    Bind::Property(vm, {QStringLiteral("AmountMinText"), QStringLiteral("AmountMaxText")}, this,
                   [vm, amountMin, amountMax] {
                       MarkAmount(amountMin, vm->AmountMinText());
                       MarkAmount(amountMax, vm->AmountMaxText());
                   });
    BindAmount(
        amountMin, vm, QStringLiteral("AmountMinText"), [vm] { return vm->AmountMinText(); },
        [vm](const QString &v) { vm->SetAmountMinText(v); });
    BindAmount(
        amountMax, vm, QStringLiteral("AmountMaxText"), [vm] { return vm->AmountMaxText(); },
        [vm](const QString &v) { vm->SetAmountMaxText(v); });
    Bind::Text(
        text, vm, QStringLiteral("TextFilter"), [vm] { return vm->TextFilter(); },
        [vm](const QString &v) { vm->SetTextFilter(v); });
    Bind::Text(
        voucher, vm, QStringLiteral("VoucherFilter"), [vm] { return vm->VoucherFilter(); },
        [vm](const QString &v) { vm->SetVoucherFilter(v); });
    Bind::Checked(
        orLogic, vm, QStringLiteral("UseOrLogic"), [vm] { return vm->UseOrLogic(); },
        [vm](bool v) { vm->SetUseOrLogic(v); });
    Bind::Checked(
        wholeWord, vm, QStringLiteral("WholeWordMatch"), [vm] { return vm->WholeWordMatch(); },
        [vm](bool v) { vm->SetWholeWordMatch(v); });
    // The selectors are null until InitializeAccountSelectors has run. The checks allow the panel
    // to be built before that; the notice raised there then delivers them.
    Bind::Property(vm, {QStringLiteral("SourceAccountSelectorVM"), QStringLiteral("TargetAccountSelectorVM")},
                   this, [vm, source, target] {
                       if (vm->SourceAccountSelectorVM()) source->SetViewModel(vm->SourceAccountSelectorVM());
                       if (vm->TargetAccountSelectorVM()) target->SetViewModel(vm->TargetAccountSelectorVM());
                   });
    Bind::CommandTo(reset, vm->ResetCommand());
    Bind::CommandTo(apply, vm->ApplyCommand());
    // Cancel and Apply end in signals of the view model, so whoever shows the dialog must react to
    // those to close it.
    Bind::CommandTo(close, vm->CancelCommand());
    ApplyLocalizedDateFormats();
    // The formats are not bound to a property of the view model, so a change of culture at run
    // time has to be listened for.
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { ApplyLocalizedDateFormats(); });
}

// Expects both date fields to exist. It changes only how dates are shown and leaves their values
// alone.
void TransactionFilterPanel::ApplyLocalizedDateFormats()
{
    for (DateField *edit : {_dateMin, _dateMax}) {
        edit->SetCustomFormat(General::GetLocalizedShortDateFormat());
        // A default-constructed QLocale is the application's default locale, so that must already
        // be switched when CultureChangedEvent arrives, or the calendar would keep the old first
        // weekday.
        edit->SetFirstDayOfWeek(QLocale().firstDayOfWeek());
    }
}
