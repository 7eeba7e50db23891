/*
 * Builds the wizard card in code and connects it to a view model. The constructor creates the
 * widgets and fills in the fixed texts, so they exist before SetDataContext binds them. From then
 * on, entries go to the view model through its setters, and its property changes come back as
 * texts, visibility, enabled state and focus. Several lists are shared by position: a step number,
 * a template or a summary row is found by its index, so the order of creation and the order of
 * binding must agree. A language change refills the fixed texts without rebuilding anything.
 */
#include "dialogs/NewFileWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/General.h"
#include "core/MessageBus.h"
#include "dialogs/NewFileWizardViewModel.h"
#include "mvvm/Bindings.h"

namespace {

// The object name lets a box be found with findChild or a style sheet selector. The minimum height
// of 36 matches the browse button that stands beside the folder box.
QLineEdit *TextBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumHeight(36);
    return box;
}

} // namespace

// The widgets must be built before the listener is added, because Retranslate uses the buttons and
// labels without testing them for null. The wizard itself takes no focus; its fields and buttons
// do.
NewFileWizard::NewFileWizard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NewFileWizard"));
    setFocusPolicy(Qt::NoFocus);
    InitializeComponent();
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { Retranslate(); });
}

// Nests a fixed card in the outer layout and stacks the indicator, progress bar, scrolling steps,
// validation line and buttons in it. Must run once per wizard: it appends to StepPanels,
// SummaryValues and the label lists without clearing them, so a second run would shift the meaning
// of their indexes.
void NewFileWizard::InitializeComponent()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("WizardCard"));
    // The card keeps this size on each step; a step that needs more height scrolls inside it.
    card->setFixedSize(550, 500);
    card->setStyleSheet(QStringLiteral(
        "#WizardCard { background: #FFFFFF; border: 1px solid #DDDDDD; border-radius: 4px; }"));
    outer->addWidget(card);
    auto *grid = new QVBoxLayout(card);
    grid->setContentsMargins(24, 20, 24, 20);
    grid->setSpacing(0);

    // Creates a label without text and records it with its resource key; Retranslate fills it in
    // later. The key is stored as a bare pointer, so it must be a string literal or live at least
    // as long as the wizard.
    auto label = [this](QWidget *parent, const char *key, const QString &style) {
        auto *l = new QLabel(parent);
        l->setStyleSheet(style);
        _texts.append({l, key});
        return l;
    };
    const QString titleStyle = QStringLiteral("font-size: 14px; font-weight: 600;");
    const QString descriptionStyle = QStringLiteral("font-size: 12px; color: #666666;");
    const QString fieldLabelStyle = QStringLiteral("font-size: 12px; font-weight: 500; color: #666666;");

    StepIndicator = new QLabel(card);
    StepIndicator->setObjectName(QStringLiteral("StepIndicator"));
    StepIndicator->setStyleSheet(QStringLiteral("font-size: 12px; color: #888888;"));
    grid->addWidget(StepIndicator);
    grid->addSpacing(12);
    ProgressBarContainer = new QWidget(card);
    ProgressBarContainer->setObjectName(QStringLiteral("ProgressBarContainer"));
    ProgressBarContainer->setFixedHeight(4);
    ProgressBarContainer->setStyleSheet(
        QStringLiteral("#ProgressBarContainer { background: #E0E0E0; border-radius: 2px; }"));
    // Has the style sheet paint the grey track on this plain widget.
    ProgressBarContainer->setAttribute(Qt::WA_StyledBackground, true);
    // The fill is a child of the track but in no layout, so its geometry is set by hand. It starts
    // with width 0 and gets its real width from UpdateProgressFill.
    ProgressBarFill = new QFrame(ProgressBarContainer);
    ProgressBarFill->setObjectName(QStringLiteral("ProgressBarFill"));
    ProgressBarFill->setStyleSheet(
        QStringLiteral("#ProgressBarFill { background: #0078D4; border-radius: 2px; }"));
    ProgressBarFill->setGeometry(0, 0, 0, 4);
    // The pixel width of the fill depends on the width of the track, which is known only after
    // layout. The filter reports each resize so that the fill can be computed again.
    ProgressBarContainer->installEventFilter(this);
    grid->addWidget(ProgressBarContainer);
    grid->addSpacing(16);

    auto *scroll = new QScrollArea(card);
    // The content follows the width of the viewport, so long texts wrap; with the horizontal bar
    // switched off, a step scrolls only up and down.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *steps = new QWidget;
    auto *stepsLayout = new QVBoxLayout(steps);
    stepsLayout->setContentsMargins(0, 0, 0, 0);
    // The scroll area takes ownership of the content widget, which was created without a parent.
    scroll->setWidget(steps);
    steps->setAutoFillBackground(false); // setWidget turns it on: keep the card white
    grid->addWidget(scroll, 1);

    // Entry i belongs to step i + 1 in both arrays. The arrays are local, but the keys they point
    // to are literals, so the pointers kept in _texts stay valid.
    const char *titles[] = {"Wizard_Step1Title", "Wizard_Step2Title", "Wizard_Step3Title",
                            "Wizard_Step4Title", "Wizard_Step5Title"};
    const char *descriptions[] = {"Wizard_Step1Description", "Wizard_Step2Description",
                                  "Wizard_Step3Description", "Wizard_Step4Description",
                                  "Wizard_Step5Description"};
    QList<QVBoxLayout *> panels;
    // The five panels share one column. A hidden widget takes no room in a layout, so showing a
    // single panel makes it look like a page. StepPanels[0] is named WizardStep1, and panels holds
    // the matching layouts for the code below.
    for (int i = 0; i < 5; ++i) {
        auto *panel = new QWidget(steps);
        panel->setObjectName(QStringLiteral("WizardStep%1").arg(i + 1));
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(label(panel, titles[i], titleStyle));
        layout->addSpacing(4);
        layout->addWidget(label(panel, descriptions[i], descriptionStyle));
        layout->addSpacing(16);
        stepsLayout->addWidget(panel);
        StepPanels.append(panel);
        panels.append(layout);
    }
    // Takes up the spare height, so a short step stays at the top.
    stepsLayout->addStretch();
    // Adds just the caption and the gaps; the caller adds the input right after it. The first
    // field of a group gets no gap above, since the description or the check box before it has
    // already left 16 pixels.
    auto field = [&](QVBoxLayout *layout, QWidget *panel, const char *key, bool first) {
        if (!first) layout->addSpacing(16);
        layout->addWidget(label(panel, key, fieldLabelStyle));
        layout->addSpacing(4);
    };

    // Step 1.
    QWidget *p1 = StepPanels[0];
    field(panels[0], p1, "Wizard_Folder", true);
    auto *folderRow = new QHBoxLayout;
    FolderPathTextBox = TextBox(p1, "FolderPathTextBox");
    BrowseFolderButton = new QPushButton(p1);
    BrowseFolderButton->setObjectName(QStringLiteral("BrowseFolderButton"));
    BrowseFolderButton->setFixedSize(36, 36);
    BrowseFolderButton->setIcon(QIcon(QStringLiteral(":/shell/folder_icon.svg")));
    // An auto-default button in a dialog would react to Enter typed in a text field.
    BrowseFolderButton->setAutoDefault(false);
    folderRow->addWidget(FolderPathTextBox, 1);
    folderRow->addSpacing(8);
    folderRow->addWidget(BrowseFolderButton);
    panels[0]->addLayout(folderRow);
    field(panels[0], p1, "Wizard_Filename", false);
    FileNameTextBox = TextBox(p1, "FileNameTextBox");
    panels[0]->addWidget(FileNameTextBox);
    // This message has its own label inside the step's panel, so it scrolls with the fields; the
    // label for the other steps is created further down, outside the scroll area.
    Step1ValidationText = new QLabel(p1);
    Step1ValidationText->setObjectName(QStringLiteral("Step1ValidationText"));
    Step1ValidationText->setTextFormat(Qt::PlainText);
    Step1ValidationText->setWordWrap(true);
    Step1ValidationText->setStyleSheet(QStringLiteral("color: #D32F2F; font-size: 12px; margin-top: 6px;"));
    panels[0]->addWidget(Step1ValidationText);

    // Step 2.
    QWidget *p2 = StepPanels[1];
    field(panels[1], p2, "Username", true);
    UsernameTextBox = TextBox(p2, "UsernameTextBox");
    panels[1]->addWidget(UsernameTextBox);
    field(panels[1], p2, "Comment", false);
    CommentTextBox = TextBox(p2, "CommentTextBox");
    panels[1]->addWidget(CommentTextBox);
    panels[1]->addSpacing(16);
    // Two equal columns: the caption and the year box on the left, the check box on the right in
    // the second row, aligned to the bottom so that it lines up with the box and not with the
    // caption.
    auto *yearRow = new QGridLayout;
    yearRow->setHorizontalSpacing(20);
    yearRow->addWidget(label(p2, "Year", fieldLabelStyle), 0, 0);
    YearUpDown = new QSpinBox(p2);
    YearUpDown->setObjectName(QStringLiteral("YearUpDown"));
    // QSpinBox clamps to its range, so a value of 999 would become 1000. The year it hands on has
    // four digits.
    YearUpDown->setRange(1000, 9999);
    YearUpDown->setMinimumHeight(36);
    yearRow->addWidget(YearUpDown, 1, 0);
    YearConstraintCheckBox = new QCheckBox(p2);
    YearConstraintCheckBox->setObjectName(QStringLiteral("YearConstraintCheckBox"));
    yearRow->addWidget(YearConstraintCheckBox, 1, 1, Qt::AlignBottom);
    yearRow->setColumnStretch(0, 1);
    yearRow->setColumnStretch(1, 1);
    panels[1]->addLayout(yearRow);
    field(panels[1], p2, "Currency", false);
    CurrencyTextBox = TextBox(p2, "CurrencyTextBox");
    // QLineEdit cuts off longer text, so a symbol such as "€" or a code of three letters fits.
    CurrencyTextBox->setMaxLength(3);
    CurrencyTextBox->setFixedWidth(100);
    panels[1]->addWidget(CurrencyTextBox, 0, Qt::AlignLeft);

    // Step 3: one card per starter chart.
    QWidget *p3 = StepPanels[2];
    // Loops over the addresses of the three members so that each pass can store its new button in
    // one of them. The order blank, basic, advanced is also the index order 0, 1, 2 of the name
    // and description lists. Each button has its own card as parent, so Qt's automatic exclusion
    // among siblings does not join them; the choice is kept single through the view model's one
    // selected template.
    for (QRadioButton **radio : {&TemplateBlankRadio, &TemplateBasicRadio, &TemplateAdvancedRadio}) {
        auto *optionCard = new QFrame(p3);
        optionCard->setObjectName(QStringLiteral("TemplateOption"));
        optionCard->setStyleSheet(
            QStringLiteral("#TemplateOption { border: 1px solid #DDDDDD; border-radius: 4px; }"));
        auto *cardLayout = new QGridLayout(optionCard);
        cardLayout->setContentsMargins(12, 12, 12, 12);
        *radio = new QRadioButton(optionCard);
        auto *name = new QLabel(optionCard);
        name->setStyleSheet(QStringLiteral("font-weight: 600;"));
        auto *description = new QLabel(optionCard);
        description->setStyleSheet(descriptionStyle);
        description->setWordWrap(true);
        // The button stands in the first column, with the name beside it and the description under
        // the name. The button has no text of its own.
        cardLayout->addWidget(*radio, 0, 0);
        cardLayout->addWidget(name, 0, 1);
        cardLayout->addWidget(description, 1, 1);
        cardLayout->setColumnStretch(1, 1);
        _templateNames.append(name);
        _templateDescriptions.append(description);
        panels[2]->addWidget(optionCard);
        panels[2]->addSpacing(12);
    }
    TemplateBlankRadio->setObjectName(QStringLiteral("TemplateBlankRadio"));
    TemplateBasicRadio->setObjectName(QStringLiteral("TemplateBasicRadio"));
    TemplateAdvancedRadio->setObjectName(QStringLiteral("TemplateAdvancedRadio"));

    // Step 4.
    QWidget *p4 = StepPanels[3];
    // The check box stays outside PasswordFields, so it can still be cleared while the fields are
    // disabled.
    SkipPasswordCheckBox = new QCheckBox(p4);
    SkipPasswordCheckBox->setObjectName(QStringLiteral("SkipPasswordCheckBox"));
    panels[3]->addWidget(SkipPasswordCheckBox);
    panels[3]->addSpacing(16);
    // One container for both captions and both boxes: enabling or disabling it switches the whole
    // group.
    PasswordFields = new QWidget(p4);
    auto *passwordLayout = new QVBoxLayout(PasswordFields);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    passwordLayout->setSpacing(0);
    field(passwordLayout, PasswordFields, "Password", true);
    PasswordTextBox = TextBox(PasswordFields, "PasswordTextBox");
    PasswordTextBox->setEchoMode(QLineEdit::Password);
    passwordLayout->addWidget(PasswordTextBox);
    field(passwordLayout, PasswordFields, "ConfirmPassword", false);
    ConfirmPasswordTextBox = TextBox(PasswordFields, "ConfirmPasswordTextBox");
    ConfirmPasswordTextBox->setEchoMode(QLineEdit::Password);
    passwordLayout->addWidget(ConfirmPasswordTextBox);
    panels[3]->addWidget(PasswordFields);

    // Step 5: the summary.
    QWidget *p5 = StepPanels[4];
    auto *summaryBox = new QFrame(p5);
    summaryBox->setObjectName(QStringLiteral("SummaryBox"));
    summaryBox->setStyleSheet(
        QStringLiteral("#SummaryBox { border: 1px solid #DDDDDD; border-radius: 4px; }"));
    auto *summary = new QGridLayout(summaryBox);
    summary->setContentsMargins(16, 16, 16, 16);
    summary->setHorizontalSpacing(16);
    summary->setVerticalSpacing(8);
    // Row i shows the value in SummaryValues[i], so this order must match the one in
    // SetDataContext. Row 2, for example, has the year's caption and receives SummaryYear. A new
    // row needs a key here, a larger loop bound and a line in the binding.
    const char *summaryKeys[] = {"Wizard_Summary_Location", "Wizard_Summary_Username",
                                 "Wizard_Summary_Year",     "Wizard_Summary_YearConstraint",
                                 "Wizard_Summary_Currency", "Wizard_Summary_Template",
                                 "Wizard_Summary_Password"};
    for (int i = 0; i < 7; ++i) {
        // Aligned to the top because the location may wrap: its caption then stays beside the
        // first line.
        summary->addWidget(label(summaryBox, summaryKeys[i], fieldLabelStyle), i, 0, Qt::AlignTop);
        auto *value = new QLabel(summaryBox);
        value->setObjectName(QStringLiteral("SummaryValue%1").arg(i));
        // Values such as the user name are free text. With Qt's automatic format detection, a name
        // like "<b>x</b>" would be shown as bold x, not as typed.
        value->setTextFormat(Qt::PlainText);
        // Wraps row 0 alone, the file location, which can be longer than the card is wide.
        value->setWordWrap(i == 0);
        summary->addWidget(value, i, 1);
        SummaryValues.append(value);
    }
    summary->setColumnStretch(1, 1);
    panels[4]->addWidget(summaryBox);

    // Stands below the scroll area, so the message stays in view however far the step is scrolled.
    // It serves the steps after the first.
    ValidationText = new QLabel(card);
    ValidationText->setObjectName(QStringLiteral("ValidationText"));
    ValidationText->setTextFormat(Qt::PlainText);
    ValidationText->setWordWrap(true);
    ValidationText->setStyleSheet(QStringLiteral("color: #D32F2F; font-size: 12px; margin-top: 8px;"));
    grid->addWidget(ValidationText);
    grid->addSpacing(16);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    BackButton = new QPushButton(card);
    BackButton->setObjectName(QStringLiteral("BackButton"));
    CancelButton = new QPushButton(card);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    NextButton = new QPushButton(card);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    CreateButton = new QPushButton(card);
    CreateButton->setObjectName(QStringLiteral("CreateButton"));
    for (QPushButton *b : {BackButton, CancelButton, NextButton, CreateButton}) {
        b->setMinimumSize(80, 36);
        b->setAutoDefault(false);
    }
    CreateButton->setMinimumWidth(100);
    // A dynamic property on which a style sheet can select. It is set before the buttons are first
    // shown, so they need no new polish.
    NextButton->setProperty("class", QStringLiteral("accent"));
    CreateButton->setProperty("class", QStringLiteral("accent"));
    // Pushes the buttons to the right. Next and Create sit side by side in the row, but the step
    // binding shows just one of them at a time.
    buttons->addStretch();
    buttons->addWidget(BackButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(NextButton);
    buttons->addWidget(CreateButton);
    grid->addLayout(buttons);

    // Comes last because it needs the finished _texts list and the buttons and check boxes it
    // names.
    Retranslate();
}

// Loads the fixed texts again for the current language. Texts that depend on the view model, such
// as the step indicator and the template names, are not set here: the view model raises their
// properties itself when the language changes.
void NewFileWizard::Retranslate()
{
    for (const auto &text : _texts)
        text.first->setText(General::GetResource(QString::fromLatin1(text.second)));
    BrowseFolderButton->setToolTip(General::GetResource(QStringLiteral("NewFile_SelectFolder")));
    YearConstraintCheckBox->setText(General::GetResource(QStringLiteral("YearConstraint")));
    SkipPasswordCheckBox->setText(General::GetResource(QStringLiteral("Wizard_SkipPassword")));
    BackButton->setText(General::GetResource(QStringLiteral("Wizard_Back")));
    CancelButton->setText(General::GetResource(QStringLiteral("Cancel")));
    NextButton->setText(General::GetResource(QStringLiteral("Wizard_Next")));
    CreateButton->setText(General::GetResource(QStringLiteral("Wizard_CreateFile")));
}

// Replaces the view model behind the widgets. With null the function stops after the old context
// is gone: the widgets keep what they last showed, and UpdateProgressFill does nothing. The
// lambdas hold the view model as a plain pointer, so it has to live as long as its bindings.
void NewFileWizard::SetDataContext(NewFileWizardViewModel *vm)
{
    // Bindings of the previous view model end with their context object.
    delete _bindingContext;
    // Cleared before the early return: otherwise a call with null would leave a dangling pointer,
    // and the next call would delete it again.
    _bindingContext = nullptr;
    _currentVm = vm;
    if (!vm) return;
    auto *ctx = new QObject(this);
    _bindingContext = ctx;

    Bind::Property(vm, {QStringLiteral("StepIndicatorText")}, ctx,
                   [this, vm] { StepIndicator->setText(vm->StepIndicatorText()); });
    // The view model gives a percentage; UpdateProgressFill turns it into pixels, here and after
    // each resize.
    Bind::Property(vm, {QStringLiteral("ProgressWidth")}, ctx, [this] { UpdateProgressFill(); });
    // Steps count from 1 and the list from 0, so step 3 shows StepPanels[2]. The other panels are
    // disabled as well as hidden.
    Bind::Property(vm, {QStringLiteral("CurrentStep")}, ctx, [this, vm] {
        for (int i = 0; i < StepPanels.size(); ++i) {
            const bool current = vm->CurrentStep() == i + 1;
            StepPanels[i]->setVisible(current);
            StepPanels[i]->setEnabled(current);
        }
        NextButton->setVisible(!vm->IsStep5());
        CreateButton->setVisible(vm->IsStep5());
        // Must come after the changes above. The focus search accepts only visible, enabled
        // fields, and hiding the old step makes Qt pass the focus to some other widget first.
        MoveFocusIntoStep(vm->CurrentStep());
    });
    Bind::Text(
        FolderPathTextBox, vm, QStringLiteral("FolderPathText"), [vm] { return vm->FolderPathText(); },
        [vm](const QString &v) { vm->SetFolderPathText(v); });
    // Read once for each view model and not bound, so a later change of this value would not reach
    // the box. Where it is true, the folder comes from the browse button.
    FolderPathTextBox->setReadOnly(vm->IsFolderPathReadOnly());
    Bind::Text(
        FileNameTextBox, vm, QStringLiteral("FileName"), [vm] { return vm->FileName(); },
        [vm](const QString &v) { vm->SetFileName(v); });
    Bind::Text(
        UsernameTextBox, vm, QStringLiteral("Username"), [vm] { return vm->Username(); },
        [vm](const QString &v) { vm->SetUsername(v); });
    Bind::Text(
        CommentTextBox, vm, QStringLiteral("Comment"), [vm] { return vm->Comment(); },
        [vm](const QString &v) { vm->SetComment(v); });
    Bind::Value(
        YearUpDown, vm, QStringLiteral("Year"), [vm] { return vm->Year(); }, [vm](int v) { vm->SetYear(v); });
    Bind::Checked(
        YearConstraintCheckBox, vm, QStringLiteral("YearConstraint"), [vm] { return vm->YearConstraint(); },
        [vm](bool v) { vm->SetYearConstraint(v); });
    Bind::Text(
        CurrencyTextBox, vm, QStringLiteral("Currency"), [vm] { return vm->Currency(); },
        [vm](const QString &v) { vm->SetCurrency(v); });
    // Each radio button has a bool property of its own. A button that is switched off sends false,
    // which the setter ignores; the button switched on makes the choice.
    Bind::Checked(
        TemplateBlankRadio, vm, QStringLiteral("IsTemplateBlank"), [vm] { return vm->IsTemplateBlank(); },
        [vm](bool v) { vm->SetIsTemplateBlank(v); });
    Bind::Checked(
        TemplateBasicRadio, vm, QStringLiteral("IsTemplateBasic"), [vm] { return vm->IsTemplateBasic(); },
        [vm](bool v) { vm->SetIsTemplateBasic(v); });
    Bind::Checked(
        TemplateAdvancedRadio, vm, QStringLiteral("IsTemplateAdvanced"),
        [vm] { return vm->IsTemplateAdvanced(); }, [vm](bool v) { vm->SetIsTemplateAdvanced(v); });
    // One update fills all six labels. Index 0 is blank, 1 basic and 2 advanced, as created in
    // InitializeComponent. The view model raises these names when the language changes.
    Bind::Property(vm,
                   {QStringLiteral("TemplateBlankName"), QStringLiteral("TemplateBasicName"),
                    QStringLiteral("TemplateAdvancedName"), QStringLiteral("TemplateBlankDescription"),
                    QStringLiteral("TemplateBasicDescription"),
                    QStringLiteral("TemplateAdvancedDescription")},
                   ctx, [this, vm] {
                       _templateNames[0]->setText(vm->TemplateBlankName());
                       _templateNames[1]->setText(vm->TemplateBasicName());
                       _templateNames[2]->setText(vm->TemplateAdvancedName());
                       _templateDescriptions[0]->setText(vm->TemplateBlankDescription());
                       _templateDescriptions[1]->setText(vm->TemplateBasicDescription());
                       _templateDescriptions[2]->setText(vm->TemplateAdvancedDescription());
                   });
    Bind::Checked(
        SkipPasswordCheckBox, vm, QStringLiteral("SkipPassword"), [vm] { return vm->SkipPassword(); },
        [vm](bool v) { vm->SetSkipPassword(v); });
    Bind::Property(vm, {QStringLiteral("PasswordFieldsEnabled")}, PasswordFields,
                   [this, vm] { PasswordFields->setEnabled(vm->PasswordFieldsEnabled()); });
    Bind::Text(
        PasswordTextBox, vm, QStringLiteral("Password"), [vm] { return vm->Password(); },
        [vm](const QString &v) { vm->SetPassword(v); });
    Bind::Text(
        ConfirmPasswordTextBox, vm, QStringLiteral("ConfirmPassword"), [vm] { return vm->ConfirmPassword(); },
        [vm](const QString &v) { vm->SetConfirmPassword(v); });
    // A change of any of these properties rewrites all seven values, which is cheap and keeps the
    // rows consistent. The indexes follow summaryKeys.
    Bind::Property(vm,
                   {QStringLiteral("SummaryFilePathDisplay"), QStringLiteral("SummaryUsername"),
                    QStringLiteral("SummaryYear"), QStringLiteral("SummaryYearConstraint"),
                    QStringLiteral("SummaryCurrency"), QStringLiteral("SummaryTemplate"),
                    QStringLiteral("SummaryPassword")},
                   ctx, [this, vm] {
                       SummaryValues[0]->setText(vm->SummaryFilePathDisplay());
                       SummaryValues[1]->setText(vm->SummaryUsername());
                       SummaryValues[2]->setText(vm->SummaryYear());
                       SummaryValues[3]->setText(vm->SummaryYearConstraint());
                       SummaryValues[4]->setText(vm->SummaryCurrency());
                       SummaryValues[5]->setText(vm->SummaryTemplate());
                       SummaryValues[6]->setText(vm->SummaryPassword());
                   });
    // Listens to the step as well as the message, because the step decides which of the two labels
    // shows it. Both labels get the text but at most one is visible: a missing password on step 4
    // appears in ValidationText, a missing file name on step 1 in Step1ValidationText. An empty
    // message hides both.
    Bind::Property(vm, {QStringLiteral("ValidationMessage"), QStringLiteral("CurrentStep")}, ValidationText,
                   [this, vm] {
                       const bool shown = !vm->ValidationMessage().isEmpty();
                       Step1ValidationText->setText(vm->ValidationMessage());
                       Step1ValidationText->setVisible(shown && vm->IsStep1());
                       ValidationText->setText(vm->ValidationMessage());
                       ValidationText->setVisible(shown && !vm->IsStep1());
                   });
    // Back and Next are given the view model's flag in addition to their command; the other
    // buttons are bound by the command alone.
    Bind::CommandTo(BackButton, vm->BackCommand(), [vm] { return vm->CanGoBack(); });
    Bind::CommandTo(CancelButton, vm->CancelCommand());
    Bind::CommandTo(NextButton, vm->NextCommand(), [vm] { return vm->CanGoNext(); });
    Bind::CommandTo(CreateButton, vm->CreateCommand());
    Bind::CommandTo(BrowseFolderButton, vm->BrowseFolderCommand());
}

void NewFileWizard::MoveFocusIntoStep(int step)
{
    // The focus was in the wizard (a field of the step just left, or a button): it goes to the
    // first field of the new step, or to Create on the summary, not to whatever comes next.
    QWidget *focus = QApplication::focusWidget();
    // Leaves the focus alone when it is outside the wizard, so a step changed by code does not
    // pull the user away from another part of the window. A step outside the list is ignored as
    // well.
    if (!focus || !isAncestorOf(focus) || step < 1 || step > StepPanels.size()) return;
    // The search runs through the children in creation order, so step 1 starts at the folder box,
    // step 2 at the user name and step 4 at the check box.
    for (QWidget *w : StepPanels[step - 1]->findChildren<QWidget *>()) {
        // Visibility is tested relative to the panel, so the result does not depend on whether the
        // wizard itself is on screen yet. Labels drop out because they do not accept focus by Tab.
        if (w->isVisibleTo(StepPanels[step - 1]) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // The summary holds labels only, so the loop finds nothing there and the focus goes to the
    // Create button.
    if (step == NewFileWizardViewModel::TotalSteps) CreateButton->setFocus(Qt::TabFocusReason);
}

// Scales the percentage to the current width of the track and drops the fraction: 333 pixels at 40
// percent give 133.2, so the fill is 133 wide.
void NewFileWizard::UpdateProgressFill()
{
    // A resize can arrive before a view model is set or after it has been destroyed; the guarded
    // pointer is null in both cases.
    if (!_currentVm || !ProgressBarFill || !ProgressBarContainer) return;
    const int width = ProgressBarContainer->width();
    // Before the first layout there may be no width to scale; the resize event that brings one
    // calls this again.
    if (width <= 0) return;
    ProgressBarFill->setGeometry(0, 0, int(width * _currentVm->ProgressWidth() / 100.0), 4);
}

// Only watches: the event goes on to the base class and is not swallowed. When a resize event
// arrives, the track already has its new width, so UpdateProgressFill can read it directly.
bool NewFileWizard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ProgressBarContainer && event->type() == QEvent::Resize) UpdateProgressFill();
    return QWidget::eventFilter(watched, event);
}
