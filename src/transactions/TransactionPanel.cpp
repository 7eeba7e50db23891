/*
 * Builds the form for editing one transaction in code and ties it to a TransactionPanelViewModel.
 * The constructor creates the widgets from top to bottom and, when it was given a view model,
 * calls Bind last, because Bind uses those widgets. From then on the view model holds the values:
 * a widget's signal calls a setter, and a named property runs a lambda that brings widgets up to
 * date. Such lambdas compare before they write, or block signals, where an echo would disturb
 * typing or change the model. Rows that come and go sit in container widgets, so one setVisible
 * call handles each.
 */
#include "transactions/TransactionPanel.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "accounts/AccountSelectorControl.h"
#include "controls/CurrencyTextBox.h"
#include "controls/DateField.h"
#include "controls/DialogActionBar.h"
#include "controls/DialogCard.h"
#include "controls/SvgPath.h"
#include "controls/VectorIcon.h"
#include "core/AmountParser.h"
#include "core/Events.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "database/DataTable.h"
#include "mvvm/Bindings.h"

namespace {

QLabel *Caption(QWidget *parent, const char *key)
{
    // The label belongs to `parent`, and its text comes through the binding by resource key, so
    // callers pass a key such as "Amount" and not words to show.
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: #666666; font-size: 12px; font-weight: 500;"));
    Bind::ResourceText(label, QString::fromLatin1(key), [label](const QString &t) { label->setText(t); });
    return label;
}

// Draws an outline icon from path data. The image has 40 by 40 pixels at a ratio of 2, so the
// painter works in 20 by 20 units and the pen of 2 units is 4 pixels wide. The shift by -2 means
// that path coordinates from 2 to 22 are visible: the point 14,6 lands at 12,4.
QIcon StrokeIcon(const QString &pathData)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the icon is made from it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x55, 0x55, 0x55), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.translate(-2, -2);
        painter.drawPath(SvgPath::Parse(pathData));
    }
    return VectorIcon::IconOf(image);
}

// As the button's own icon, so that it fades with the button.
QToolButton *IconButton(QWidget *parent, const char *name, std::unique_ptr<VectorIcon> glyph)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    // Neither a click nor Tab moves the focus to these buttons, so the field being edited keeps
    // it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(36, 36);
    // A null glyph leaves the button without an icon; the two date buttons use this and set a
    // stroked one themselves. A glyph is drawn at 32 by 32 and shown at 16 by 16, which leaves
    // detail for screens with a scale of 2.
    if (glyph) {
        glyph->SetFill(QColor(0x28, 0x54, 0xC5));
        button->setIcon(VectorIcon::IconOf(glyph->ToImage(QSize(32, 32))));
        button->setIconSize(QSize(16, 16));
    }
    return button;
}

// Sets the text of a plain-text box only when it differs, so the caret is not reset.
void SyncText(QPlainTextEdit *edit, const QString &text)
{
    if (edit->toPlainText() == text) return;
    // With the signals blocked, replacing the text does not run handlers meant for the user's
    // actions, such as the selectionChanged one that Bind connects to the statement box.
    const QSignalBlocker block(edit);
    edit->setPlainText(text);
}

// A statement's text shown in the line box: a text of megabytes would take the box a minute to lay
// out. Only its start is shown, so a selection in the box still indexes the whole text.
QString ShownStatementText(const QString &text)
{
    constexpr qsizetype shown = TransactionPanelViewModel::StatementTextShownLength;
    // A text of exactly the limit is shown whole. A longer one is cut and gets an ellipsis, unless
    // the cut would split a surrogate pair: with a limit of 100 and a high surrogate at index 99,
    // only 99 units are kept, since half a pair is not a valid character.
    if (text.size() <= shown) return text;
    return text.left(text.at(shown - 1).isHighSurrogate() ? shown - 1 : shown) + QChar(0x2026);
}

} // namespace

TransactionPanel::TransactionPanel(TransactionPanelViewModel *vm, QWidget *parent)
    : QWidget(parent), _viewModel(vm)
{
    setObjectName(QStringLiteral("TransactionPanel"));
    setFocusPolicy(Qt::NoFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    QVBoxLayout *card = nullptr;
    // `card` is null until this call fills it with the layout inside the frame; the rows below are
    // added to that layout. The style text finds the import section by its object name.
    QFrame *cardFrame = MakeDialogCard(this, QStringLiteral("TransactionCard"), 440, 640,
                                       QStringLiteral("#TransactionImportSection { background: #F3F6FB; "
                                                      "border: 1px solid #D6DEEA; border-radius: 4px; }"),
                                       &card);
    outer->addWidget(cardFrame);
    // Adds a caption, a gap of 4, the input and a closing gap of 10. The gaps go into the layout
    // passed in, so a row with its own container, like the template or voucher row, takes its
    // caption and spacing with it when it is hidden.
    auto labelled = [&](QVBoxLayout *layout, QWidget *owner, const char *key, QWidget *input) {
        layout->addWidget(Caption(owner, key));
        layout->addSpacing(4);
        layout->addWidget(input);
        layout->addSpacing(10);
    };
    // Gives a bare container and its horizontal layout. The zero margins keep the inputs in line
    // with those placed directly in the card.
    auto row = [](QWidget *parent) {
        auto *widget = new QWidget(parent);
        auto *layout = new QHBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        return std::make_pair(widget, layout);
    };

    // Template.
    TemplateRow = new QWidget(cardFrame);
    auto *templateLayout = new QVBoxLayout(TemplateRow);
    templateLayout->setContentsMargins(0, 0, 0, 0);
    templateLayout->setSpacing(0);
    auto [templateLine, templateLineLayout] = row(TemplateRow);
    TemplateComboBox = new QComboBox(templateLine);
    TemplateComboBox->setObjectName(QStringLiteral("TemplateComboBox"));
    TemplateComboBox->setFixedHeight(36);
    TemplateUpdateButton = IconButton(templateLine, "TemplateUpdateButton",
                                      std::make_unique<VectorIcon>(QStringLiteral("ApplyTemplateIcon")));
    templateLineLayout->addWidget(TemplateComboBox, 1);
    templateLineLayout->addWidget(TemplateUpdateButton);
    labelled(templateLayout, TemplateRow, "Template", templateLine);
    card->addWidget(TemplateRow);

    // Amount and date side by side.
    auto *amountDate = new QWidget(cardFrame);
    // Both columns have stretch 1, so amount and date share the width equally. Captions are in row
    // 0 and inputs in row 1, and the vertical gap of 4 matches the one `labelled` leaves under a
    // caption.
    auto *grid = new QGridLayout(amountDate);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    TransactionAmountTextBox = new CurrencyTextBox(amountDate);
    TransactionAmountTextBox->setObjectName(QStringLiteral("TransactionAmountTextBox"));
    TransactionAmountTextBox->setFixedHeight(36);
    auto [dateLine, dateLineLayout] = row(amountDate);
    dateLineLayout->setSpacing(2);
    DateBackButton = IconButton(dateLine, "DateBackButton", nullptr);
    // The icon and the narrower width replace what IconButton set, so these lines must follow that
    // call.
    DateBackButton->setIcon(StrokeIcon(QStringLiteral("M14 6 L6 12 L14 18")));
    DateBackButton->setFixedSize(28, 36);
    DatePicker = new DateField(dateLine);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setFixedHeight(36);
    // These are the outer limits for any transaction. Bind sets a narrower calendar range when the
    // view model is bound to one year.
    DatePicker->SetDateRange(QDate(1980, 1, 1), QDate(2200, 12, 31));
    DateForwardButton = IconButton(dateLine, "DateForwardButton", nullptr);
    DateForwardButton->setIcon(StrokeIcon(QStringLiteral("M6 6 L14 12 L6 18")));
    DateForwardButton->setFixedSize(28, 36);
    dateLineLayout->addWidget(DateBackButton);
    dateLineLayout->addWidget(DatePicker, 1);
    dateLineLayout->addWidget(DateForwardButton);
    grid->addWidget(Caption(amountDate, "Amount"), 0, 0);
    grid->addWidget(Caption(amountDate, "Date"), 0, 1);
    grid->addWidget(TransactionAmountTextBox, 1, 0);
    grid->addWidget(dateLine, 1, 1);
    card->addWidget(amountDate);
    card->addSpacing(10);

    // Accounts.
    auto pickerRow = [&](AccountSelectorControl *&picker, const char *pickerName, QToolButton *&button,
                         const char *buttonName) {
        // The picker and button arrive as references to the member pointers, so this lambda sets
        // the members themselves. Both calls must have run before Bind or UpdateEnabled uses them.
        auto [line, lineLayout] = row(cardFrame);
        picker = new AccountSelectorControl(line);
        picker->setObjectName(QString::fromLatin1(pickerName));
        picker->setFixedHeight(36);
        button = IconButton(line, buttonName, std::make_unique<VectorIcon>(QStringLiteral("AddIcon")));
        lineLayout->addWidget(picker, 1);
        lineLayout->addWidget(button);
        return line;
    };
    labelled(card, cardFrame, "SourceAccount",
             pickerRow(SourceAccountSelector, "SourceAccountSelector", CreateSourceAccountButton,
                       "CreateSourceAccountButton"));
    labelled(card, cardFrame, "TargetAccount",
             pickerRow(TargetAccountSelector, "TargetAccountSelector", CreateTargetAccountButton,
                       "CreateTargetAccountButton"));

    // The statement line while importing.
    ImportSection = new QFrame(cardFrame);
    // The card's style sheet selects this frame by this name; under another name it would lose its
    // background and border.
    ImportSection->setObjectName(QStringLiteral("TransactionImportSection"));
    auto *importLayout = new QVBoxLayout(ImportSection);
    importLayout->setContentsMargins(12, 10, 12, 8);
    importLayout->setSpacing(0);
    auto [rawLine, rawLineLayout] = row(ImportSection);
    TransactionImportRawTextBox = new QPlainTextEdit(rawLine);
    TransactionImportRawTextBox->setObjectName(QStringLiteral("TransactionImportRawTextBox"));
    TransactionImportRawTextBox->setReadOnly(true);
    // Must come after setReadOnly, which sets the interaction flags itself and allows selection by
    // mouse only. Keyboard selection is needed too, since the copy button works with what is
    // selected here.
    TransactionImportRawTextBox->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                                         Qt::TextSelectableByKeyboard);
    TransactionImportRawTextBox->setFixedHeight(56);
    CopyRawTextToTextButton = new QToolButton(rawLine);
    CopyRawTextToTextButton->setObjectName(QStringLiteral("CopyRawTextToTextButton"));
    CopyRawTextToTextButton->setText(QStringLiteral("\u2193"));
    // A click must not take the focus (and the selection) from the statement text.
    CopyRawTextToTextButton->setFocusPolicy(Qt::NoFocus);
    CopyRawTextToTextButton->setFixedSize(32, 32);
    rawLineLayout->addWidget(TransactionImportRawTextBox, 1);
    rawLineLayout->addWidget(CopyRawTextToTextButton, 0, Qt::AlignTop);
    labelled(importLayout, ImportSection, "ImportRawText", rawLine);
    // The payee, shown only for lines that name one.
    ImportRecipientRow = new QWidget(ImportSection);
    auto *recipientLayout = new QVBoxLayout(ImportRecipientRow);
    recipientLayout->setContentsMargins(0, 0, 0, 0);
    recipientLayout->setSpacing(0);
    TransactionImportRecipient = new QLabel(ImportRecipientRow);
    TransactionImportRecipient->setObjectName(QStringLiteral("TransactionImportRecipient"));
    // A QLabel otherwise detects rich text by itself, and a payee from a statement that contains
    // tags would be drawn as markup. The problem and rule labels below are set to plain text as
    // well.
    TransactionImportRecipient->setTextFormat(Qt::PlainText);
    TransactionImportRecipient->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TransactionImportRecipient->setWordWrap(true);
    labelled(recipientLayout, ImportRecipientRow, "ImportRecipient", TransactionImportRecipient);
    importLayout->addWidget(ImportRecipientRow);
    TransactionImportProblem = new QLabel(ImportSection);
    TransactionImportProblem->setObjectName(QStringLiteral("TransactionImportProblem"));
    TransactionImportProblem->setStyleSheet(QStringLiteral("color: #C52828;"));
    TransactionImportProblem->setTextFormat(Qt::PlainText);
    TransactionImportProblem->setWordWrap(true);
    importLayout->addWidget(TransactionImportProblem);
    TransactionRuleMatchStatus = new QLabel(ImportSection);
    TransactionRuleMatchStatus->setObjectName(QStringLiteral("TransactionRuleMatchStatus"));
    TransactionRuleMatchStatus->setStyleSheet(QStringLiteral("color: #555555; font-style: italic;"));
    TransactionRuleMatchStatus->setTextFormat(Qt::PlainText);
    TransactionRuleMatchStatus->setWordWrap(true);
    importLayout->addWidget(TransactionRuleMatchStatus);
    card->addWidget(ImportSection);
    card->addSpacing(10);

    TransactionTextTextBox = new QPlainTextEdit(cardFrame);
    TransactionTextTextBox->setObjectName(QStringLiteral("TransactionTextTextBox"));
    // Tab goes on to the next field instead of putting a tab character into the text.
    TransactionTextTextBox->setTabChangesFocus(true);
    TransactionTextTextBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    TransactionTextTextBox->setFixedHeight(64);
    labelled(card, cardFrame, "Text", TransactionTextTextBox);

    VoucherRow = new QWidget(cardFrame);
    auto *voucherLayout = new QVBoxLayout(VoucherRow);
    voucherLayout->setContentsMargins(0, 0, 0, 0);
    voucherLayout->setSpacing(0);
    VoucherIdTextBox = new QLineEdit(VoucherRow);
    VoucherIdTextBox->setObjectName(QStringLiteral("VoucherIdTextBox"));
    // The line edit itself enforces this limit, also on pasted text; the binding made in Bind
    // passes no length.
    VoucherIdTextBox->setMaxLength(255);
    VoucherIdTextBox->setFixedHeight(36);
    labelled(voucherLayout, VoucherRow, "VoucherID", VoucherIdTextBox);
    card->addWidget(VoucherRow);

    ActionBar = new DialogActionBar(cardFrame);
    ActionBar->SetOkButtonName(QStringLiteral("TransactionDlgOK"));
    ActionBar->SetApplyButtonName(QStringLiteral("TransactionDlgApply"));
    ActionBar->SetCancelButtonName(QStringLiteral("TransactionDlgCancel"));
    ActionBar->SetInfoButtonName(QStringLiteral("ValidationInfoButton"));
    ActionBar->SetExpandSupported(true);
    // Refers to the voucher box by its object name, so the two strings must change together.
    ActionBar->SetFirstExpandedFocusElementName(QStringLiteral("VoucherIdTextBox"));
    card->addWidget(ActionBar);

    Bind::ResourceText(TemplateUpdateButton, QStringLiteral("UpdateTemplateTooltip"),
                       [this](const QString &t) { TemplateUpdateButton->setToolTip(t); });
    Bind::ResourceText(DateBackButton, QStringLiteral("DatePreviousDay"),
                       [this](const QString &t) { DateBackButton->setToolTip(t); });
    Bind::ResourceText(DateForwardButton, QStringLiteral("DateNextDay"),
                       [this](const QString &t) { DateForwardButton->setToolTip(t); });
    Bind::ResourceText(CopyRawTextToTextButton, QStringLiteral("CopyRawTextToTextTooltip"),
                       [this](const QString &t) { CopyRawTextToTextButton->setToolTip(t); });

    // The first call sets the format for the current language, and the listener repeats it after
    // each change of culture. `_viewModel` is already set here, so the date error can be read.
    ApplyLocalizedDateFormat();
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { ApplyLocalizedDateFormat(); });
    if (vm) Bind();
}

void TransactionPanel::ApplyLocalizedDateFormat()
{
    DatePicker->SetCustomFormat(General::GetLocalizedDateFormat());
    DatePicker->SetFirstDayOfWeek(QLocale().firstDayOfWeek());
    // The error text is fetched again because its wording may depend on the language, while the
    // error itself has not changed.
    if (_viewModel) DatePicker->SetErrorText(_viewModel->DateError());
}

void TransactionPanel::UpdateEnabled()
{
    TransactionPanelViewModel *vm = _viewModel;
    if (!vm) return;
    // The statement box is not in this list: it is read-only anyway, and its text can still be
    // read and selected while the form cannot be edited.
    const bool editable = vm->IsEditable();
    for (QWidget *w : std::initializer_list<QWidget *>{
             TemplateComboBox, TemplateUpdateButton, TransactionAmountTextBox, DateBackButton, DatePicker,
             DateForwardButton, CopyRawTextToTextButton, TransactionTextTextBox, VoucherIdTextBox})
        w->setEnabled(editable);
    // An account picker and its create button also depend on that side's lock. With an editable
    // form and a locked source, the source pair is off and the target pair stays on.
    SourceAccountSelector->setEnabled(editable && !vm->IsSourceAccountLocked());
    CreateSourceAccountButton->setEnabled(editable && !vm->IsSourceAccountLocked());
    TargetAccountSelector->setEnabled(editable && !vm->IsTargetAccountLocked());
    CreateTargetAccountButton->setEnabled(editable && !vm->IsTargetAccountLocked());
}

void TransactionPanel::FillTemplates()
{
    TransactionPanelViewModel *vm = _viewModel;
    // Clearing a combo box and adding its first item both change the current index. Unblocked,
    // each refill would reach the handler in Bind and select a template the user never chose.
    const QSignalBlocker block(TemplateComboBox);
    TemplateComboBox->clear();
    int selected = -1;
    for (const TemplateEntry &entry : vm->Templates()) {
        // The count is read before the item is added, so it is the index this entry is about to
        // get: 2 for the third one. Items keep the order of Templates(), which the index handler
        // in Bind relies on. Without a match the index stays -1 and the box shows no choice.
        if (entry == vm->SelectedTemplate()) selected = TemplateComboBox->count();
        TemplateComboBox->addItem(entry->TemplateName);
        const QColor brush = entry->TemplateNameBrush().value_or(QColor(0x22, 0x22, 0x22));
        TemplateComboBox->setItemData(TemplateComboBox->count() - 1, brush, Qt::ForegroundRole);
    }
    TemplateComboBox->setCurrentIndex(selected);
}

void TransactionPanel::Bind()
{
    // Needs a view model, which the constructor checks. `Bind::` in this method still means the
    // binding helpers, because the lookup of a name before `::` ignores functions.
    TransactionPanelViewModel *vm = _viewModel;

    SourceAccountSelector->SetViewModel(vm->SourceAccountSelectorVM());
    // The account types set the direction of a booking: it comes from an asset or income account
    // and goes to an asset or expense account.
    SourceAccountSelector->Initialize({}, false, false, {AccountTyp::Asset, AccountTyp::Income});
    TargetAccountSelector->SetViewModel(vm->TargetAccountSelectorVM());
    TargetAccountSelector->Initialize({}, false, false, {AccountTyp::Asset, AccountTyp::Expense});
    Bind::Property(vm,
                   {QStringLiteral("IsEditable"), QStringLiteral("IsSourceAccountLocked"),
                    QStringLiteral("IsTargetAccountLocked")},
                   this, [this] { UpdateEnabled(); });

    // Template drop-down.
    Bind::Property(vm, {QStringLiteral("IsTemplateSelectionVisible")}, TemplateRow,
                   [this, vm] { TemplateRow->setVisible(vm->IsTemplateSelectionVisible()); });
    Bind::Property(vm, {QStringLiteral("Templates"), QStringLiteral("SelectedTemplate")}, TemplateComboBox,
                   [this] { FillTemplates(); });
    connect(TemplateComboBox, &QComboBox::currentIndexChanged, vm, [vm](int index) {
        const std::vector<TemplateEntry> &entries = vm->Templates();
        // The combo box reports -1 when nothing is selected, and that must not be used as an index
        // into the entries.
        if (index >= 0 && index < static_cast<int>(entries.size()))
            vm->SetSelectedTemplate(entries[static_cast<std::size_t>(index)]);
    });
    Bind::CommandTo(TemplateUpdateButton, vm->UpdateTemplateCommand(), [vm] { return vm->IsEditable(); });

    // Amount: the box keeps what the user types; the model keeps the value.
    connect(TransactionAmountTextBox, &CurrencyTextBox::TextChanged, vm,
            [vm](const QString &text) { vm->SetAmountText(text); });
    Bind::Property(vm, {QStringLiteral("AmountText")}, TransactionAmountTextBox, [this, vm] {
        // While the typed text means the model's amount, it stays as typed (the caret too).
        const QString typed = TransactionAmountTextBox->Text();
        // Compares values, not texts: "12,5" typed where the comma is the decimal sign equals an
        // amount of 12.50, so the box is left alone. A blank box counts as Money(), so it stays
        // blank while the model holds that value.
        const std::optional<Money> shown = typed.trimmed().isEmpty()
                                               ? std::optional<Money>(Money())
                                               : AmountParser::TryParse(typed, QLocale());
        if (shown != vm->Amount()) TransactionAmountTextBox->SetText(vm->AmountText());
    });

    // Date.
    Bind::Property(vm, {QStringLiteral("Date")}, DatePicker, [this, vm] {
        // Stops the echo: a date the user picked goes to the view model through DateChanged, comes
        // back as a property change and finds the field already showing it.
        if (DatePicker->Date() != vm->Date()) DatePicker->SetDate(vm->Date());
    });
    connect(DatePicker, &DateField::DateChanged, vm, [vm](const QDate &date) { vm->SetDate(date); });
    connect(DatePicker, &DateField::TextValidityChanged, vm,
            [vm](bool valid) { vm->SetDateTextValid(valid); });
    // The year is read once, while binding. For 2024 the calendar runs from 1 January to 31
    // December 2024; without a year no calendar range is set here.
    if (const std::optional<int> year = vm->BoundYear())
        DatePicker->SetCalendarRange(QDate(*year, 1, 1), QDate(*year, 12, 31));
    DatePicker->SetYearForDatesWithoutYear(vm->BoundYear());
    Bind::Property(vm, {QStringLiteral("DateError")}, DatePicker,
                   [this, vm] { DatePicker->SetErrorText(vm->DateError()); });
    Bind::CommandTo(DateBackButton, vm->DecrementDateCommand(), [vm] { return vm->IsEditable(); });
    Bind::CommandTo(DateForwardButton, vm->IncrementDateCommand(), [vm] { return vm->IsEditable(); });

    // These buttons get only a click handler, without a condition for being enabled, because
    // UpdateEnabled sets that from both the edit state and the account's lock.
    connect(CreateSourceAccountButton, &QToolButton::clicked, vm,
            [vm] { Bind::Run(vm->CreateSourceAccountCommand()); });
    connect(CreateTargetAccountButton, &QToolButton::clicked, vm,
            [vm] { Bind::Run(vm->CreateTargetAccountCommand()); });

    // Statement line.
    Bind::Property(vm, {QStringLiteral("IsImportMode")}, ImportSection,
                   [this, vm] { ImportSection->setVisible(vm->IsImportMode()); });
    Bind::Property(vm, {QStringLiteral("ImportRawText")}, TransactionImportRawTextBox, [this, vm] {
        SyncText(TransactionImportRawTextBox, ShownStatementText(vm->ImportRawText()));
    });
    connect(TransactionImportRawTextBox, &QPlainTextEdit::selectionChanged, vm, [this, vm] {
        const QTextCursor cursor = TransactionImportRawTextBox->textCursor();
        // The anchor is where the selection began and the position is where the caret is, so start
        // can be greater than end: dragging from 10 back to 4 gives 10 and 4. Without a selection
        // both are equal.
        vm->SetImportRawTextSelectionStart(cursor.anchor());
        vm->SetImportRawTextSelectionEnd(cursor.position());
    });
    Bind::CommandTo(CopyRawTextToTextButton, vm->CopyRawTextToTextCommand(),
                    [vm] { return vm->IsEditable(); });
    Bind::Property(vm, {QStringLiteral("ImportLineProblem")}, TransactionImportProblem, [this, vm] {
        TransactionImportProblem->setText(vm->ImportLineProblem());
        // An empty message hides the label, so a line without a problem leaves no blank row.
        TransactionImportProblem->setVisible(!vm->ImportLineProblem().isEmpty());
    });
    Bind::Property(vm, {QStringLiteral("RuleMatchStatusText")}, TransactionRuleMatchStatus,
                   [this, vm] { TransactionRuleMatchStatus->setText(vm->RuleMatchStatusText()); });
    Bind::Property(vm, {QStringLiteral("ImportRecipient")}, TransactionImportRecipient, [this, vm] {
        TransactionImportRecipient->setText(vm->ImportRecipient());
        // A payee made only of spaces counts as none. The container is hidden, not just the label,
        // so that the caption goes as well.
        ImportRecipientRow->setVisible(!vm->ImportRecipient().trimmed().isEmpty());
    });

    // Text: at most 200 characters; Enter makes a new line.
    Bind::PlainText(
        TransactionTextTextBox, vm, QStringLiteral("Text"), [vm] { return vm->Text(); },
        [vm](const QString &v) { vm->SetText(v); }, TransactionPanelViewModel::TextMaxLength);

    Bind::Text(
        VoucherIdTextBox, vm, QStringLiteral("VoucherId"), [vm] { return vm->VoucherId(); },
        [vm](const QString &v) { vm->SetVoucherId(v); });
    Bind::Property(vm, {QStringLiteral("IsVoucherSectionExpanded")}, VoucherRow, [this, vm] {
        // The row and the bar's expand state follow the same property. The bar's toggle runs a
        // view-model command, so both change through the model and cannot drift apart.
        VoucherRow->setVisible(vm->IsVoucherSectionExpanded());
        ActionBar->SetIsExpanded(vm->IsVoucherSectionExpanded());
    });

    // Action bar.
    ActionBar->SetCancelCommand(vm->CancelCommand());
    ActionBar->SetToggleExpandCommand(vm->ToggleVoucherSectionCommand());
    Bind::Property(vm, {QStringLiteral("IsImportMode"), QStringLiteral("OkSlotCommand")}, ActionBar,
                   [this, vm] {
                       // What OK and Apply do depends on the mode, so both commands are fetched
                       // again whenever the mode or the OK command changes.
                       ActionBar->SetOkCommand(vm->OkSlotCommand());
                       ActionBar->SetApplyCommand(vm->ApplySlotCommand());
                   });
    // Enter that cannot save goes to the field the shown reason speaks of.
    ActionBar->SetBlockingField([this]() -> QWidget * {
        // The bar keeps this function and calls it later, so the view model is checked and asked
        // at that moment. Date and amount return their inner editor, since that is where typing
        // goes; null means no field is to blame.
        if (!_viewModel) return nullptr;
        switch (_viewModel->BlockingField()) {
        case TransactionPanelViewModel::Field::Date:
            return DatePicker->Editor();
        case TransactionPanelViewModel::Field::SourceAccount:
            return SourceAccountSelector;
        case TransactionPanelViewModel::Field::TargetAccount:
            return TargetAccountSelector;
        case TransactionPanelViewModel::Field::Text:
            return TransactionTextTextBox;
        case TransactionPanelViewModel::Field::Amount:
            return TransactionAmountTextBox->InnerTextBox();
        case TransactionPanelViewModel::Field::None:
            break;
        }
        return nullptr;
    });
    // In import mode OK skips the line, so it is possible while the line is invalid.
    ActionBar->BindValidation(vm, &TransactionPanelViewModel::CanExecuteOkSlot,
                              {QStringLiteral("CanExecuteOkSlot"), QStringLiteral("IsImportMode")});
    Bind::Property(vm,
                   {QStringLiteral("CanExecuteOK"), QStringLiteral("CanExecuteOkSlot"),
                    QStringLiteral("ValidationMessage"), QStringLiteral("ShowValidationInfo"),
                    QStringLiteral("IsImportMode")},
                   ActionBar, [this, vm] {
                       // Apply follows CanExecuteOK and not the state of the OK slot: on an
                       // invalid import line OK can still skip, while Apply must not become
                       // possible with it.
                       ActionBar->SetCanExecuteApply(vm->CanExecuteOK());
                       ActionBar->SetShowApplyButton(vm->ShowApplyButton());
                   });
    Bind::Property(vm,
                   {QStringLiteral("OkButtonText"), QStringLiteral("ApplyButtonText"),
                    QStringLiteral("CancelButtonText"), QStringLiteral("ImportIsDuplicate")},
                   ActionBar, [this, vm] {
                       ActionBar->SetOkButtonContent(vm->OkButtonText());
                       ActionBar->SetApplyButtonContent(vm->ApplyButtonText());
                       ActionBar->SetCancelButtonContent(vm->CancelButtonText());
                       // For a duplicate the accent goes to OK, which skips the line in import
                       // mode, so skipping stands out as the likely choice.
                       ActionBar->SetAccentOkButton(vm->ImportIsDuplicate());
                   });
}
