/*
 * Builds the form for editing one template and ties it to a view model. The constructor creates
 * the widgets once, without a view model; SetDataContext then binds them, and can be called again
 * because it first detaches the earlier view model. Captions are collected with their resource
 * keys while the form is built, so that Retranslate can fill them at the end of construction and
 * after each language change. Visibility and enabling follow the view model through one shared
 * binding, except for the account pickers, which have locks of their own.
 */
#include "templates/TemplatePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "accounts/AccountSelectorControl.h"
#include "controls/CurrencyTextBox.h"
#include "controls/DialogActionBar.h"
#include "controls/DialogCard.h"
#include "controls/VectorIcon.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "mvvm/Bindings.h"

namespace {

// Returns the label without text: each caller enters it in _labels with a key, and Retranslate
// fills it.
QLabel *SmallLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: #666666; font-size: 12px; font-weight: 500;"));
    return label;
}

// Sets the text of a plain-text box only when it differs, so the caret is not reset.
void SyncText(QPlainTextEdit *edit, const QString &text)
{
    if (edit->toPlainText() == text) return;
    // Replacing the text can drop a selection; with the signals blocked, that does not reach the
    // view model as a selection made by the user.
    const QSignalBlocker block(edit);
    edit->setPlainText(text);
}

// Asks for its content's full height, so that the card scrolls only when the window is lower.
class FittingScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        // The width of the vertical scroll bar is added because the horizontal one is switched
        // off, so content that is too wide could not be scrolled to. Content of 480 by 600 with a
        // bar 16 wide asks for 496 by 600.
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        return {content.width() + verticalScrollBar()->sizeHint().width(), content.height()};
    }
    // The low minimum height lets the layout shrink this area below its size hint, and that is
    // when scrolling begins.
    QSize minimumSizeHint() const override { return {QScrollArea::minimumSizeHint().width(), 120}; }
};

} // namespace

TemplatePanel::TemplatePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TemplatePanel"));
    setFocusPolicy(Qt::NoFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    // Filled in by MakeDialogCard; the scroller and the action bar are both added to this layout.
    QVBoxLayout *cardLayout = nullptr;
    QFrame *card =
        MakeDialogCard(this, QStringLiteral("TemplateCard"), 420, 630,
                       QStringLiteral("#TemplateImportSection { background: #F3F6FB; "
                                      "border: 1px solid #D6DEEA; border-radius: 4px; }"
                                      "#TemplateScroller, #TemplateContent { background: transparent; }"),
                       &cardLayout);
    card->resize(530, card->height());
    outer->addWidget(card);
    // The fields scroll when the window is lower than the card, and never squeeze each other;
    // the buttons stay in sight below them.
    auto *scroller = new FittingScrollArea(card);
    scroller->setObjectName(QStringLiteral("TemplateScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content follow the width of the viewport; otherwise it would keep its own size when
    // the panel is resized.
    scroller->setWidgetResizable(true);
    scroller->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("TemplateContent"));
    auto *fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(0);
    // The scroll area takes ownership here, which is why the content was created without a parent.
    // Its layout has to be in place before this call, or the content may not show.
    scroller->setWidget(content);
    // setWidget switches on background filling for the content, so both calls must come after it
    // for the transparent style to take effect.
    scroller->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // The stretch of 1 gives spare height to the fields; the action bar, added later without
    // stretch, keeps its own height.
    cardLayout->addWidget(scroller, 1);
    // Adds a caption, its input and the gaps around them, and registers the caption for
    // Retranslate. The order of the calls is the order on screen. Inputs created with the card as
    // parent are moved to the content widget once its layout takes them.
    auto labelled = [&](QVBoxLayout *layout, QWidget *owner, const char *key, QWidget *input) {
        QLabel *label = SmallLabel(owner);
        _labels.append({label, key});
        layout->addWidget(label);
        layout->addSpacing(4);
        layout->addWidget(input);
        layout->addSpacing(8);
    };
    auto addButton = [&](const char *name) {
        auto *button = new QToolButton(card);
        button->setObjectName(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(36, 36);
        // As the button's own icon, so that it fades with the button.
        VectorIcon glyph(QStringLiteral("AddIcon"));
        glyph.SetFill(QColor(0x00, 0x66, 0xAA));
        // Drawn at 32 pixels but shown at 16, which leaves detail to spare on a dense screen.
        button->setIcon(VectorIcon::IconOf(glyph.ToImage(QSize(32, 32))));
        button->setIconSize(QSize(16, 16));
        return button;
    };
    // Creates a picker and its add button side by side and stores both in the members passed by
    // reference. The row comes back as one widget so that labelled can put a single caption above
    // it.
    auto pickerRow = [&](AccountSelectorControl *&picker, const char *pickerName, QToolButton *&button,
                         const char *buttonName) {
        auto *row = new QWidget(card);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(6);
        picker = new AccountSelectorControl(row);
        picker->setObjectName(QString::fromLatin1(pickerName));
        picker->setFixedHeight(36);
        button = addButton(buttonName);
        rowLayout->addWidget(picker, 1);
        rowLayout->addWidget(button);
        return row;
    };

    TemplateNameTextBox = new QLineEdit(card);
    TemplateNameTextBox->setObjectName(QStringLiteral("TemplateNameTextBox"));
    // QLineEdit also cuts a longer text when it is set by code, not only when it is typed.
    TemplateNameTextBox->setMaxLength(100);
    TemplateNameTextBox->setFixedHeight(36);
    labelled(fields, card, "TemplateName", TemplateNameTextBox);
    labelled(fields, card, "SourceAccount",
             pickerRow(SourceAccountSelector, "SourceAccountSelector", TemplateCreateSourceAccountButton,
                       "TemplateCreateSourceAccountButton"));
    labelled(fields, card, "TargetAccount",
             pickerRow(TargetAccountSelector, "TargetAccountSelector", TemplateCreateTargetAccountButton,
                       "TemplateCreateTargetAccountButton"));

    // Import section: only while an import line is being entered.
    ImportSection = new QFrame(card);
    ImportSection->setObjectName(QStringLiteral("TemplateImportSection"));
    auto *importLayout = new QVBoxLayout(ImportSection);
    importLayout->setContentsMargins(12, 10, 12, 4);
    importLayout->setSpacing(0);
    TemplateImportRawTxtTextBox = new QPlainTextEdit(ImportSection);
    TemplateImportRawTxtTextBox->setObjectName(QStringLiteral("TemplateImportRawTxtTextBox"));
    TemplateImportRawTxtTextBox->setReadOnly(true);
    // Must follow setReadOnly, which sets interaction flags itself and would take keyboard
    // selection away again. The text cannot be edited, but its selection matters: SetDataContext
    // passes it on to the view model.
    TemplateImportRawTxtTextBox->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                                         Qt::TextSelectableByKeyboard);
    TemplateImportRawTxtTextBox->setFixedHeight(56);
    labelled(importLayout, ImportSection, "ImportRawText", TemplateImportRawTxtTextBox);
    auto *patterns = new QWidget(ImportSection);
    auto *patternsLayout = new QGridLayout(patterns);
    patternsLayout->setContentsMargins(0, 0, 0, 0);
    patternsLayout->setHorizontalSpacing(6);
    static const char *const patternKeys[] = {"ImportPattern1Label", "ImportPattern2Label",
                                              "ImportPattern3Label"};
    // Each pattern takes two grid columns: the caption spans both in row 0, with the box and its
    // button below in row 1. For i = 1 the caption covers columns 2 and 3, the box sits in column
    // 2 and the button in column 3. Object names count from 1, so this box is
    // TemplateImportPattern2TextBox.
    for (int i = 0; i < 3; ++i) {
        QLabel *label = SmallLabel(patterns);
        _labels.append({label, patternKeys[i]});
        patternsLayout->addWidget(label, 0, i * 2, 1, 2);
        auto *box = new QLineEdit(patterns);
        box->setObjectName(QStringLiteral("TemplateImportPattern%1TextBox").arg(i + 1));
        box->setMaxLength(200);
        box->setFixedHeight(32);
        TemplateImportPatternTextBoxes[i] = box;
        auto *button = new QToolButton(patterns);
        button->setObjectName(QStringLiteral("AddToPattern%1Button").arg(i + 1));
        button->setText(QStringLiteral("\u2190"));
        // A click must not take the focus (and the selection) away from the raw text.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(32, 32);
        AddToPatternButtons[i] = button;
        patternsLayout->addWidget(box, 1, i * 2);
        patternsLayout->addWidget(button, 1, i * 2 + 1);
    }
    importLayout->addWidget(patterns);
    ImportPatternWarning = new QLabel(ImportSection);
    // Shown literally, so that characters such as "<" in the message are not taken for markup.
    ImportPatternWarning->setTextFormat(Qt::PlainText);
    ImportPatternWarning->setStyleSheet(QStringLiteral("color: #C52828; font-size: 11px;"));
    importLayout->addWidget(ImportPatternWarning);
    importLayout->addSpacing(6);
    TemplateUseAmountToleranceCheckBox = new QCheckBox(ImportSection);
    TemplateUseAmountToleranceCheckBox->setObjectName(QStringLiteral("TemplateUseAmountToleranceCheckBox"));
    importLayout->addWidget(TemplateUseAmountToleranceCheckBox);
    importLayout->addSpacing(6);
    // Holds both amount fields and their captions in one widget, so that a single setVisible call
    // shows or hides them together.
    AmountMatchLine = new QWidget(ImportSection);
    auto *matchLayout = new QGridLayout(AmountMatchLine);
    matchLayout->setContentsMargins(0, 0, 0, 6);
    QLabel *matchLabel = SmallLabel(AmountMatchLine);
    QLabel *toleranceLabel = SmallLabel(AmountMatchLine);
    _labels.append({matchLabel, "MatchAmount"});
    _labels.append({toleranceLabel, "TolerancePercent"});
    TemplateMatchAmountTextBox = new CurrencyTextBox(AmountMatchLine);
    TemplateMatchAmountTextBox->setObjectName(QStringLiteral("TemplateMatchAmountTextBox"));
    TemplateMatchAmountTextBox->setFixedHeight(32);
    TemplateTolerancePercentTextBox = new QLineEdit(AmountMatchLine);
    TemplateTolerancePercentTextBox->setObjectName(QStringLiteral("TemplateTolerancePercentTextBox"));
    TemplateTolerancePercentTextBox->setAlignment(Qt::AlignRight);
    TemplateTolerancePercentTextBox->setFixedHeight(32);
    matchLayout->addWidget(matchLabel, 0, 0);
    matchLayout->addWidget(toleranceLabel, 0, 1);
    matchLayout->addWidget(TemplateMatchAmountTextBox, 1, 0);
    matchLayout->addWidget(TemplateTolerancePercentTextBox, 1, 1);
    importLayout->addWidget(AmountMatchLine);
    fields->addWidget(ImportSection);
    fields->addSpacing(8);

    TemplateTextTextBox = new QPlainTextEdit(card);
    TemplateTextTextBox->setObjectName(QStringLiteral("TemplateTextTextBox"));
    // Tab moves on to the next field instead of putting a tab character into the text.
    TemplateTextTextBox->setTabChangesFocus(true);
    TemplateTextTextBox->setFixedHeight(60);
    labelled(fields, card, "Text", TemplateTextTextBox);
    auto *autoTextRow = new QWidget(card);
    auto *autoTextLayout = new QHBoxLayout(autoTextRow);
    autoTextLayout->setContentsMargins(0, 0, 0, 0);
    autoTextLayout->setSpacing(6);
    AutoTextComboBox = new QComboBox(autoTextRow);
    AutoTextComboBox->setObjectName(QStringLiteral("AutoTextComboBox"));
    AutoTextComboBox->setFixedHeight(32);
    InsertAutoTextButton = new QPushButton(autoTextRow);
    InsertAutoTextButton->setObjectName(QStringLiteral("InsertAutoTextButton"));
    InsertAutoTextButton->setFixedHeight(32);
    autoTextLayout->addWidget(AutoTextComboBox, 1);
    autoTextLayout->addWidget(InsertAutoTextButton);
    labelled(fields, card, "AutoTextCaption", autoTextRow);

    TemplateAmountTextBox = new CurrencyTextBox(card);
    TemplateAmountTextBox->setObjectName(QStringLiteral("TemplateAmountTextBox"));
    TemplateAmountTextBox->setFixedHeight(36);
    labelled(fields, card, "Amount", TemplateAmountTextBox);

    TemplateHiddenCheckBox = new QCheckBox(card);
    TemplateHiddenCheckBox->setObjectName(QStringLiteral("TemplateHiddenCheckBox"));
    fields->addWidget(TemplateHiddenCheckBox);
    fields->addSpacing(8);

    ActionBar = new DialogActionBar(card);
    ActionBar->SetOkButtonName(QStringLiteral("TemplateDlgOK"));
    ActionBar->SetCancelButtonName(QStringLiteral("TemplateDlgCancel"));
    ActionBar->SetInfoButtonName(QStringLiteral("ValidationInfoButton"));
    cardLayout->addWidget(ActionBar);

    // Both start hidden because nothing else decides their visibility until SetDataContext binds a
    // view model.
    ImportSection->setVisible(false);
    AmountMatchLine->setVisible(false);
    // Has to come after the last entry in _labels. The first texts need this direct call, since
    // the event below reports only later changes.
    Retranslate();
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { Retranslate(); });
}

// Looks up again the texts this panel sets itself. A new caption must be entered in _labels or set
// here, or it keeps the old language after a change. Texts that come from the view model, such as
// the pattern warning, are not touched.
void TemplatePanel::Retranslate()
{
    for (const auto &[label, key] : _labels)
        label->setText(General::GetResource(QString::fromLatin1(key)));
    for (QToolButton *button : AddToPatternButtons)
        button->setToolTip(General::GetResource(QStringLiteral("AddPatternTooltip")));
    TemplateUseAmountToleranceCheckBox->setText(General::GetResource(QStringLiteral("UseAmountTolerance")));
    InsertAutoTextButton->setText(General::GetResource(QStringLiteral("Insert")));
    TemplateHiddenCheckBox->setText(General::GetResource(QStringLiteral("TemplateHiddenCheckBox")));
}

// Each picker needs an editable dialog and its own lock to be off. With IsReadOnly false and only
// the source locked, the source picker is disabled and the target picker stays usable. Without a
// view model both keep their state.
void TemplatePanel::UpdatePickersEnabled()
{
    if (!_viewModel) return;
    SourceAccountSelector->setEnabled(!_viewModel->IsReadOnly() && !_viewModel->IsSourceAccountLocked());
    TargetAccountSelector->setEnabled(!_viewModel->IsReadOnly() && !_viewModel->IsTargetAccountLocked());
}

void TemplatePanel::SetDataContext(TemplatePanelViewModel *vm)
{
    // The earlier dialog's bindings end here, not when it is deleted later.
    Bind::Detach(this, _viewModel, _viewModelConnections);
    // Replaced only after Detach, which needs the earlier view model. With null the method stops
    // after this, and the widgets keep their last contents unbound.
    _viewModel = vm;
    if (!vm) return;

    SourceAccountSelector->SetViewModel(vm->SourceAccountSelectorVM());
    // Asset is allowed on both sides, so a template can move money between two asset accounts.
    // Income can only be a source and Expense only a target.
    SourceAccountSelector->Initialize({}, false, false, {AccountTyp::Asset, AccountTyp::Income});
    TargetAccountSelector->SetViewModel(vm->TargetAccountSelectorVM());
    TargetAccountSelector->Initialize({}, false, false, {AccountTyp::Asset, AccountTyp::Expense});
    // Sets the starting state, because the connection below reacts only to later changes.
    UpdatePickersEnabled();
    // Properties are told apart by name as text, so renaming one in the view model needs the same
    // change here; the compiler would not notice.
    _viewModelConnections << connect(vm, &ViewModelBase::propertyChanged, this, [this](const QString &name) {
        if (name == QLatin1String("IsReadOnly") || name == QLatin1String("IsSourceAccountLocked") ||
            name == QLatin1String("IsTargetAccountLocked"))
            UpdatePickersEnabled();
    });

    Bind::Text(
        TemplateNameTextBox, vm, QStringLiteral("TemplateName"), [vm] { return vm->TemplateName(); },
        [vm](const QString &v) { vm->SetTemplateName(v); });

    // Text with its caret (where auto texts are inserted), two-way; at most 200 characters.
    Bind::PlainText(
        TemplateTextTextBox, vm, QStringLiteral("Text"), [vm] { return vm->Text(); },
        [vm](const QString &v) { vm->SetText(v); }, 200,
        {QStringLiteral("TextCaretIndex"), [vm] { return vm->TextCaretIndex(); },
         [vm](int caret) { vm->SetTextCaretIndex(caret); }});

    // Auto text.
    Bind::Property(vm, {QStringLiteral("AutoTextItems"), QStringLiteral("SelectedAutoText")},
                   AutoTextComboBox, [this, vm] {
                       // Clearing the box and adding the first item both change the current index.
                       // Unblocked, the handler below would first set the view model's selection
                       // to none and then to the first item, in the middle of this refill.
                       const QSignalBlocker block(AutoTextComboBox);
                       AutoTextComboBox->clear();
                       int selected = -1;
                       for (const AutoTextItem &item : vm->AutoTextItems()) {
                           // The count before adding is the index the item is about to get. With
                           // A, B and C in the list and B selected, the count is 1 when B is
                           // reached, so index 1 is chosen.
                           if (vm->SelectedAutoText() == item) selected = AutoTextComboBox->count();
                           AutoTextComboBox->addItem(item.DisplayName);
                       }
                       // Needed even when nothing matched: the first item added to an empty combo
                       // box becomes current by itself, and -1 takes that back.
                       AutoTextComboBox->setCurrentIndex(selected);
                   });
    // The box is filled in the order of AutoTextItems, so an index in one is valid in the other.
    // An empty choice arrives as -1 and becomes no selection; the upper bound guards against a
    // list that has become shorter than the box.
    _viewModelConnections << connect(AutoTextComboBox, &QComboBox::currentIndexChanged, vm, [vm](int index) {
        const QList<AutoTextItem> &items = vm->AutoTextItems();
        vm->SetSelectedAutoText(index >= 0 && index < items.size() ? std::optional<AutoTextItem>(items[index])
                                                                   : std::nullopt);
    });
    Bind::CommandTo(InsertAutoTextButton, vm->InsertAutoTextCommand());

    // Amount boxes keep what the user types; the view model keeps the value.
    const auto bindCurrency = [&](CurrencyTextBox *box, const QString &name, std::function<QString()> get,
                                  std::function<void(const QString &)> set) {
        // The setter is moved into the connection and the getter copied into the binding, because
        // both outlive this helper. The helper itself can capture by reference, as it runs only
        // within this method.
        _viewModelConnections << connect(box, &CurrencyTextBox::TextChanged, vm, std::move(set));
        Bind::Property(vm, {name}, box, [box, get] {
            // Typing "12," sends the text to the view model, whose change notice comes straight
            // back here. As the texts are equal, the box is left alone and the caret stays; only a
            // text that differs is written.
            if (box->Text() != get()) box->SetText(get());
        });
    };
    bindCurrency(
        TemplateAmountTextBox, QStringLiteral("AmountText"), [vm] { return vm->AmountText(); },
        [vm](const QString &v) { vm->SetAmountText(v); });
    bindCurrency(
        TemplateMatchAmountTextBox, QStringLiteral("ImportMatchAmountText"),
        [vm] { return vm->ImportMatchAmountText(); },
        [vm](const QString &v) { vm->SetImportMatchAmountText(v); });
    Bind::Text(
        TemplateTolerancePercentTextBox, vm, QStringLiteral("ImportAmountTolerancePercentText"),
        [vm] { return vm->ImportAmountTolerancePercentText(); },
        [vm](const QString &v) { vm->SetImportAmountTolerancePercentText(v); });

    // Import section.
    Bind::Property(vm, {QStringLiteral("ImportRawTxt")}, TemplateImportRawTxtTextBox,
                   [this, vm] { SyncText(TemplateImportRawTxtTextBox, vm->ImportRawTxt()); });
    _viewModelConnections << connect(TemplateImportRawTxtTextBox, &QPlainTextEdit::selectionChanged, vm,
                                     [this, vm] {
                                         const QTextCursor cursor = TemplateImportRawTxtTextBox->textCursor();
                                         // The anchor is where the selection began and the
                                         // position is where the caret is now, so the two are not
                                         // sorted. Selecting from character 9 back to 4 passes 9
                                         // as start and 4 as end, while the other direction passes
                                         // 4 and 9.
                                         vm->SetImportRawTxtSelectionStart(cursor.anchor());
                                         vm->SetImportRawTxtSelectionEnd(cursor.position());
                                     });
    const QString patternNames[] = {QStringLiteral("ImportPattern1"), QStringLiteral("ImportPattern2"),
                                    QStringLiteral("ImportPattern3")};
    Command *patternCommands[] = {vm->AddToPattern1Command(), vm->AddToPattern2Command(),
                                  vm->AddToPattern3Command()};
    // The view model has separate properties for each pattern, so the index picks the accessor: i
    // = 1 reads ImportPattern2, writes SetImportPattern2 and uses AddToPattern2Command. The
    // lambdas copy i because they run long after the loop has ended.
    for (int i = 0; i < 3; ++i) {
        Bind::Text(
            TemplateImportPatternTextBoxes[i], vm, patternNames[i],
            [vm, i] {
                return i == 0 ? vm->ImportPattern1() : i == 1 ? vm->ImportPattern2() : vm->ImportPattern3();
            },
            [vm, i](const QString &v) {
                if (i == 0)
                    vm->SetImportPattern1(v);
                else if (i == 1)
                    vm->SetImportPattern2(v);
                else
                    vm->SetImportPattern3(v);
            });
        // These buttons are missing from the enabling list further down; IsEditable is passed here
        // along with the command instead.
        Bind::CommandTo(AddToPatternButtons[i], patternCommands[i], [vm] { return vm->IsEditable(); });
    }
    Bind::Checked(
        TemplateUseAmountToleranceCheckBox, vm, QStringLiteral("UseAmountTolerance"),
        [vm] { return vm->UseAmountTolerance(); }, [vm](bool v) { vm->SetUseAmountTolerance(v); });
    Bind::Checked(
        TemplateHiddenCheckBox, vm, QStringLiteral("IsHidden"), [vm] { return vm->IsHidden(); },
        [vm](bool v) { vm->SetIsHidden(v); });

    // A change of any of the four properties runs the whole block again, which does no harm
    // because each call only sets a state from the view model. The pickers are left out, since
    // their locks count as well.
    Bind::Property(vm,
                   {QStringLiteral("IsImportMode"), QStringLiteral("UseAmountTolerance"),
                    QStringLiteral("ImportPatternValidation"), QStringLiteral("IsEditable")},
                   this, [this, vm] {
                       ImportSection->setVisible(vm->IsImportMode());
                       // This line lies inside the import section, so it is seen only when
                       // IsImportMode and UseAmountTolerance both hold.
                       AmountMatchLine->setVisible(vm->UseAmountTolerance());
                       ImportPatternWarning->setText(vm->ImportPatternValidation());
                       // Hidden when empty, so that the layout keeps no blank line for it.
                       ImportPatternWarning->setVisible(!vm->ImportPatternValidation().isEmpty());
                       const bool editable = vm->IsEditable();
                       // The raw text box is not in this list: it is read-only anyway, and its
                       // text can still be selected when the dialog is not editable.
                       for (QWidget *w : std::initializer_list<QWidget *>{
                                TemplateNameTextBox, TemplateTextTextBox, AutoTextComboBox,
                                TemplateAmountTextBox, TemplateHiddenCheckBox,
                                TemplateUseAmountToleranceCheckBox, TemplateMatchAmountTextBox,
                                TemplateTolerancePercentTextBox, TemplateCreateSourceAccountButton,
                                TemplateCreateTargetAccountButton})
                           w->setEnabled(editable);
                       for (QLineEdit *box : TemplateImportPatternTextBoxes)
                           box->setEnabled(editable);
                   });
    // With the view model as receiver, the connection ends when the view model is destroyed, even
    // if the panel lives on. The command is fetched at the click, not when the button is
    // connected.
    _viewModelConnections << connect(TemplateCreateSourceAccountButton, &QToolButton::clicked, vm,
                                     [vm] { Bind::Run(vm->CreateSourceAccountCommand()); });
    _viewModelConnections << connect(TemplateCreateTargetAccountButton, &QToolButton::clicked, vm,
                                     [vm] { Bind::Run(vm->CreateTargetAccountCommand()); });

    // The action bar is handed the commands and the view model directly, so nothing is added to
    // _viewModelConnections for it here.
    ActionBar->SetOkCommand(vm->OKCommand());
    ActionBar->SetCancelCommand(vm->CancelCommand());
    ActionBar->BindValidation(vm);
}
