/*
 * Builds the panel for filtering, listing and editing import rules, and ties its widgets to a view
 * model. The constructor creates the widgets and registers their resource keys; Retranslate turns
 * those keys into texts, at the end of construction and after a culture change. SetDataContext
 * then connects a view model: its property changes refresh widgets, and user input goes back
 * through its setters and commands. Since data flows both ways, combo refills block signals and
 * grid selection is guarded by a flag, so a refresh is not mistaken for user input.
 */
#include "import/ImportRulesPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "controls/CurrencyTextBox.h"
#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "import/ColumnSeparatorDelegate.h"
#include "import/ImportRulesTableModel.h"
#include "mvvm/Bindings.h"

namespace {

// The plain text format matters because QLabel otherwise guesses whether a text is rich text, and
// a text that looks like markup would be rendered instead of shown as written. The parent owns the
// label.
QLabel *PlainLabel(QWidget *parent, const QString &style)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

const QString LabelStyle = QStringLiteral("color: #666666; font-size: 12px; font-weight: 500;");

// The selectors match widgets by object name, so each name here has to equal the one given to
// setObjectName in the constructor. A renamed widget loses its style without any error.
const QString PanelStyle = QStringLiteral(
    "#ImportRulesFilterBox { background: #F8F8F8; border-radius: 4px; }"
    "#ImportRulesListBorder { border: 1px solid #DDDDDD; border-radius: 4px; }"
    "#ImportRulesEditBorder { background: #F8F8F8; border: 1px solid #DDDDDD; border-radius: 4px; }"
    "#ImportRulesPanel { background: #FFFFFF; }"
    "#ImportRulesDataGrid { border: none; alternate-background-color: #F8F8F8; background: #FFFFFF; }"
    "#ImportRulesDataGrid::item { padding: 4px 8px; }"
    "#ImportRulesDataGrid QHeaderView::section { background: #F0F0F0; padding: 4px 8px; border: none; "
    "  border-right: 1px solid #606060; border-bottom: 1px solid #DDDDDD; }"
    "#ImportRulesSaveButton { background: #4CAF50; color: white; font-weight: bold; border: none; "
    "  border-radius: 4px; padding: 6px 16px; min-width: 88px; }"
    "#ImportRulesSaveButton:hover { background: #46A049; }"
    "#ImportRulesSaveButton:pressed { background: #3D8E41; }"
    "#ImportRulesSaveButton:disabled { background: #BDBDBD; }"
    "#ImportRulesDeleteRuleButton, #ImportRulesDeleteProfileButton { padding: 6px 16px; min-width: 88px; }"
    "#ImportRulesCloseButton { padding: 6px 24px; min-width: 80px; }");

// Rebuilds a combo from a list and selects the entry equal to `selected`. Combo rows keep the
// order of the list, which lets the change handlers use the combo index as a list index. With no
// selection, or one that is not in the list, the combo ends at -1; among equal entries the first
// wins.
template <typename Item>
void FillCombo(QComboBox *combo, const QList<Item> &items, const std::optional<Item> &selected)
{
    // clear, the first addItem and setCurrentIndex can each change the current index. Unblocked,
    // currentIndexChanged would write those passing values into the view model as if the user had
    // picked them.
    const QSignalBlocker block(combo);
    combo->clear();
    int current = -1;
    for (int i = 0; i < items.size(); ++i) {
        combo->addItem(items.at(i).DisplayName);
        if (selected && *selected == items.at(i) && current < 0) current = i;
    }
    // Needed for -1 as well: adding the first item to an empty combo makes Qt select row 0, which
    // would show a choice that nobody made.
    combo->setCurrentIndex(current);
}

} // namespace

// Creates and lays out the widgets without touching a view model; the panel shows no rules until
// SetDataContext is called.
ImportRulesPanel::ImportRulesPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImportRulesPanel"));
    setFocusPolicy(Qt::NoFocus);
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the white background of #ImportRulesPanel would be missing.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(PanelStyle);
    setFixedWidth(770);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(8);
    // Registers a widget for translation without setting its text yet. The text appears when
    // Retranslate runs, so a widget created here with a fixed caption must be registered before
    // the call at the end of the constructor.
    auto text = [this](QWidget *w, const char *key) { _texts.append({w, key}); };
    auto label = [&](QWidget *parent, const char *key) {
        QLabel *l = PlainLabel(parent, LabelStyle);
        text(l, key);
        return l;
    };

    // Filter box.
    auto *filterBox = new QFrame(this);
    filterBox->setObjectName(QStringLiteral("ImportRulesFilterBox"));
    auto *filterLayout = new QVBoxLayout(filterBox);
    filterLayout->setContentsMargins(10, 10, 10, 10);
    filterLayout->setSpacing(6);
    QLabel *heading =
        PlainLabel(filterBox, QStringLiteral("font-size: 13px; font-weight: 600; color: #444444;"));
    text(heading, "Filter");
    filterLayout->addWidget(heading);
    auto *filterGrid = new QHBoxLayout;
    filterGrid->setSpacing(0);
    ImportRulesProfileFilter = new QComboBox(filterBox);
    ImportRulesProfileFilter->setObjectName(QStringLiteral("ImportRulesProfileFilter"));
    ImportRulesProfileFilter->setMinimumWidth(150);
    ImportRulesTemplateFilter = new QComboBox(filterBox);
    ImportRulesTemplateFilter->setObjectName(QStringLiteral("ImportRulesTemplateFilter"));
    ImportRulesTemplateFilter->setMinimumWidth(150);
    // Not registered with a key: its text is made of two counts from the view model, so
    // Retranslate has nothing to look up for it.
    RuleCounter = PlainLabel(filterBox, QStringLiteral("font-size: 11px; color: #888888;"));
    QLabel *profileLabel = label(filterBox, "Profile");
    QLabel *templateLabel = label(filterBox, "TemplateName");
    filterGrid->addWidget(profileLabel);
    filterGrid->addSpacing(8);
    filterGrid->addWidget(ImportRulesProfileFilter, 1);
    filterGrid->addSpacing(20);
    filterGrid->addWidget(templateLabel);
    filterGrid->addSpacing(8);
    filterGrid->addWidget(ImportRulesTemplateFilter, 1);
    filterGrid->addSpacing(20);
    filterGrid->addWidget(RuleCounter);
    filterLayout->addLayout(filterGrid);
    outer->addWidget(filterBox);

    // Rule list.
    auto *listBorder = new QFrame(this);
    listBorder->setObjectName(QStringLiteral("ImportRulesListBorder"));
    auto *listLayout = new QVBoxLayout(listBorder);
    listLayout->setContentsMargins(1, 1, 1, 1);
    ImportRulesDataGrid = new QTableView(listBorder);
    ImportRulesDataGrid->setObjectName(QStringLiteral("ImportRulesDataGrid"));
    ImportRulesDataGrid->setMinimumHeight(200);
    ImportRulesDataGrid->setAlternatingRowColors(true);
    ImportRulesDataGrid->setShowGrid(false);
    // setItemDelegate does not take ownership, so the grid is passed as parent to have the
    // delegate deleted along with it.
    ImportRulesDataGrid->setItemDelegate(
        new ColumnSeparatorDelegate(QColor(0x60, 0x60, 0x60), ImportRulesDataGrid));
    ImportRulesDataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ImportRulesDataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ImportRulesDataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ImportRulesDataGrid->setSortingEnabled(true);
    ImportRulesDataGrid->setWordWrap(false);
    ImportRulesDataGrid->verticalHeader()->setVisible(false);
    ImportRulesDataGrid->verticalHeader()->setDefaultSectionSize(28);
    ImportRulesDataGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ImportRulesDataGrid->horizontalHeader()->setHighlightSections(false);
    ImportRulesDataGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Has to come after setSortingEnabled(true), which switches the sort indicator on. Clicking a
    // header still sorts.
    ImportRulesDataGrid->horizontalHeader()->setSortIndicatorShown(false);
    listLayout->addWidget(ImportRulesDataGrid);
    outer->addWidget(listBorder, 1);

    // Edit box.
    auto *editBorder = new QFrame(this);
    editBorder->setObjectName(QStringLiteral("ImportRulesEditBorder"));
    auto *editBorderLayout = new QVBoxLayout(editBorder);
    editBorderLayout->setContentsMargins(12, 12, 12, 12);
    // One container for the fields, the messages and the save and delete buttons, so a single
    // setEnabled call locks or opens the whole editor. The frame around it stays enabled.
    EditBox = new QWidget(editBorder);
    editBorderLayout->addWidget(EditBox);
    auto *edit = new QVBoxLayout(EditBox);
    edit->setContentsMargins(0, 0, 0, 0);
    edit->setSpacing(8);
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(4);
    auto lineEdit = [&](const char *name) {
        auto *e = new QLineEdit(EditBox);
        e->setObjectName(QString::fromLatin1(name));
        e->setFixedHeight(36);
        return e;
    };
    ImportRulesEditPattern1 = lineEdit("ImportRulesEditPattern1");
    ImportRulesEditPattern2 = lineEdit("ImportRulesEditPattern2");
    ImportRulesEditPattern3 = lineEdit("ImportRulesEditPattern3");
    ImportRulesEditTemplate = new QComboBox(EditBox);
    ImportRulesEditTemplate->setObjectName(QStringLiteral("ImportRulesEditTemplate"));
    ImportRulesEditTemplate->setFixedHeight(36);
    ImportRulesEditTemplate->setMinimumContentsLength(8);
    // Sizes the combo by the minimum length of 8 characters instead of its longest entry; a long
    // template name would otherwise claim width from the other four columns of the fixed-width
    // panel.
    ImportRulesEditTemplate->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ImportRulesEditPriority = new QSpinBox(EditBox);
    ImportRulesEditPriority->setObjectName(QStringLiteral("ImportRulesEditPriority"));
    // The spin box clamps to this range, so a value of 1500 set from code would show as 999.
    ImportRulesEditPriority->setRange(0, 999);
    ImportRulesEditPriority->setFixedHeight(36);
    ImportRulesEditPriority->setAlignment(Qt::AlignRight);
    // Pairs each caption key with its field; the loop puts the caption in grid row 0 and the field
    // below it in row 1, with equal stretch. The loop bound of 5 has to change along with this
    // array.
    const std::pair<const char *, QWidget *> columns[] = {{"Pattern1", ImportRulesEditPattern1},
                                                          {"Pattern2", ImportRulesEditPattern2},
                                                          {"Pattern3", ImportRulesEditPattern3},
                                                          {"TemplateName", ImportRulesEditTemplate},
                                                          {"Priority", ImportRulesEditPriority}};
    for (int c = 0; c < 5; ++c) {
        fields->addWidget(label(EditBox, columns[c].first), 0, c);
        fields->addWidget(columns[c].second, 1, c);
        fields->setColumnStretch(c, 1);
    }
    edit->addLayout(fields);

    auto *amountRow = new QGridLayout;
    amountRow->setContentsMargins(0, 4, 0, 0);
    amountRow->setHorizontalSpacing(12);
    amountRow->setVerticalSpacing(4);
    auto *checks = new QVBoxLayout;
    ImportRulesUseAmountToleranceCheckBox = new QCheckBox(EditBox);
    ImportRulesUseAmountToleranceCheckBox->setObjectName(
        QStringLiteral("ImportRulesUseAmountToleranceCheckBox"));
    text(ImportRulesUseAmountToleranceCheckBox, "UseAmountTolerance");
    ImportRulesAutoUpdateAmountCheckBox = new QCheckBox(EditBox);
    ImportRulesAutoUpdateAmountCheckBox->setObjectName(QStringLiteral("ImportRulesAutoUpdateAmountCheckBox"));
    text(ImportRulesAutoUpdateAmountCheckBox, "DoNotAskAmountUpdate");
    checks->addWidget(ImportRulesUseAmountToleranceCheckBox);
    checks->addWidget(ImportRulesAutoUpdateAmountCheckBox);
    amountRow->addLayout(checks, 0, 0, Qt::AlignVCenter);
    // Caption and amount field share a parent so that both can be greyed out together when the
    // tolerance option is off. ToleranceStack below is built the same way for the percentage.
    MatchAmountStack = new QWidget(EditBox);
    auto *matchLayout = new QVBoxLayout(MatchAmountStack);
    matchLayout->setContentsMargins(0, 0, 0, 0);
    matchLayout->setSpacing(4);
    matchLayout->addWidget(label(MatchAmountStack, "MatchAmount"));
    ImportRulesEditMatchAmount = new CurrencyTextBox(MatchAmountStack);
    ImportRulesEditMatchAmount->setObjectName(QStringLiteral("ImportRulesEditMatchAmount"));
    ImportRulesEditMatchAmount->setFixedHeight(36);
    matchLayout->addWidget(ImportRulesEditMatchAmount);
    amountRow->addWidget(MatchAmountStack, 0, 1);
    ToleranceStack = new QWidget(EditBox);
    auto *toleranceLayout = new QVBoxLayout(ToleranceStack);
    toleranceLayout->setContentsMargins(0, 0, 0, 0);
    toleranceLayout->setSpacing(4);
    toleranceLayout->addWidget(label(ToleranceStack, "TolerancePercent"));
    ImportRulesEditTolerancePercent = new QLineEdit(ToleranceStack);
    ImportRulesEditTolerancePercent->setObjectName(QStringLiteral("ImportRulesEditTolerancePercent"));
    ImportRulesEditTolerancePercent->setFixedHeight(36);
    ImportRulesEditTolerancePercent->setAlignment(Qt::AlignRight);
    toleranceLayout->addWidget(ImportRulesEditTolerancePercent);
    amountRow->addWidget(ToleranceStack, 0, 2);
    amountRow->setColumnStretch(1, 1);
    amountRow->setColumnStretch(2, 1);
    edit->addLayout(amountRow);

    auto *line = new QFrame(EditBox);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #DDDDDD;"));
    edit->addSpacing(4);
    edit->addWidget(line);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    OrphanedWarning =
        PlainLabel(EditBox, QStringLiteral("color: #E65100; font-size: 11px; font-style: italic;"));
    text(OrphanedWarning, "OrphanedRuleWarning");
    StatusText = PlainLabel(EditBox, QStringLiteral("color: #2E7D32; font-size: 11px; margin-left: 8px;"));
    actions->addWidget(OrphanedWarning);
    actions->addWidget(StatusText);
    actions->addStretch(1);
    // Creates a button, registers its caption and appends it to the action row, so the order of
    // the calls below is the order on screen. The stretch added before pushes the buttons to the
    // right edge.
    auto button = [&](const char *name, const char *key) {
        auto *b = new QPushButton(EditBox);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog, push buttons are auto-default unless told otherwise, and Enter in a line
        // edit could then trigger one of them, including a delete button.
        b->setAutoDefault(false);
        b->setMinimumHeight(32);
        text(b, key);
        actions->addWidget(b);
        return b;
    };
    ImportRulesSaveButton = button("ImportRulesSaveButton", "Save");
    ImportRulesDeleteRuleButton = button("ImportRulesDeleteRuleButton", "DeleteRule");
    ImportRulesDeleteProfileButton = button("ImportRulesDeleteProfileButton", "DeleteProfile");
    edit->addLayout(actions);
    outer->addWidget(editBorder);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    // A child of the panel and not of EditBox, so closing remains possible while the editor is
    // disabled.
    ImportRulesCloseButton = new QPushButton(this);
    ImportRulesCloseButton->setObjectName(QStringLiteral("ImportRulesCloseButton"));
    ImportRulesCloseButton->setAutoDefault(false);
    ImportRulesCloseButton->setMinimumHeight(32);
    text(ImportRulesCloseButton, "ImportRulesClose");
    closeRow->addWidget(ImportRulesCloseButton);
    outer->addLayout(closeRow);

    // The state before any view model is set: no warning, no status and a locked editor. The
    // bindings made in SetDataContext take over these three settings.
    OrphanedWarning->setVisible(false);
    StatusText->setVisible(false);
    EditBox->setEnabled(false);
    // Runs after all widgets have been registered, as this call gives them their first texts. The
    // listener below repeats it when the culture changes.
    Retranslate();
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { Retranslate(); });
}

// Looks up each registered key again and sets the result by widget kind. Check boxes and push
// buttons are both handled as QAbstractButton; a registered widget that is neither a label nor a
// button would be passed over without a text.
void ImportRulesPanel::Retranslate()
{
    for (const auto &[widget, key] : _texts) {
        const QString value = General::GetResource(QString::fromLatin1(key));
        if (auto *l = qobject_cast<QLabel *>(widget))
            l->setText(value);
        else if (auto *b = qobject_cast<QAbstractButton *>(widget))
            b->setText(value);
    }
    // Refilling the filters does not disturb the user's choice: FillCombo takes the selection from
    // the view model and blocks the combo's signals, so the filter is not applied anew.
    if (_viewModel) {
        _viewModel->Source()->Retranslate();
        // The "all" entries of the filters are language texts as well.
        FillCombo(ImportRulesProfileFilter, _viewModel->ProfileFilters(),
                  _viewModel->SelectedProfileFilter());
        FillCombo(ImportRulesTemplateFilter, _viewModel->TemplateFilters(),
                  _viewModel->SelectedTemplateFilter());
    }
}

// Gives three columns a starting width, 150 + 80 + 150 = 380 pixels, and leaves the rest of the
// grid to the rule column. The header has sections only once a model is set, so this must be
// called after setModel.
void ImportRulesPanel::FitColumns()
{
    QHeaderView *header = ImportRulesDataGrid->horizontalHeader();
    header->resizeSection(ImportRulesTableModel::ProfileColumn, 150);
    header->resizeSection(ImportRulesTableModel::PriorityColumn, 80);
    header->resizeSection(ImportRulesTableModel::TemplateColumn, 150);
    header->setSectionResizeMode(ImportRulesTableModel::RuleColumn, QHeaderView::Stretch);
}

// Replaces the view model; it may be called again with another one, or with null to leave the
// panel unbound and the grid without a model. Connections made directly here are collected in
// _viewModelConnections so that the next call can hand them to Bind::Detach. A new direct
// connection belongs in that list too, or it would stay alive beside its successor.
void ImportRulesPanel::SetDataContext(ImportRulesPanelViewModel *vm)
{
    // Must come before the assignment below, because it needs the old view model to undo the old
    // bindings.
    Bind::Detach(this, _viewModel, _viewModelConnections);
    _viewModel = vm;
    ImportRulesDataGrid->setModel(nullptr);
    if (!vm) return;

    // Filters and counter.
    Bind::Property(vm, {QStringLiteral("ProfileFilters"), QStringLiteral("SelectedProfileFilter")},
                   ImportRulesProfileFilter, [this, vm] {
                       FillCombo(ImportRulesProfileFilter, vm->ProfileFilters(), vm->SelectedProfileFilter());
                   });
    Bind::Property(vm, {QStringLiteral("TemplateFilters"), QStringLiteral("SelectedTemplateFilter")},
                   ImportRulesTemplateFilter, [this, vm] {
                       FillCombo(ImportRulesTemplateFilter, vm->TemplateFilters(),
                                 vm->SelectedTemplateFilter());
                   });
    // Reached by user choices, since FillCombo blocks this signal. The index is mapped back
    // through the list the combo was filled from; -1 means no entry and leaves the filter as it
    // is.
    _viewModelConnections << connect(ImportRulesProfileFilter, &QComboBox::currentIndexChanged, vm,
                                     [vm](int i) {
                                         if (i >= 0 && i < vm->ProfileFilters().size())
                                             vm->SetSelectedProfileFilter(vm->ProfileFilters().at(i));
                                     });
    _viewModelConnections << connect(ImportRulesTemplateFilter, &QComboBox::currentIndexChanged, vm,
                                     [vm](int i) {
                                         if (i >= 0 && i < vm->TemplateFilters().size())
                                             vm->SetSelectedTemplateFilter(vm->TemplateFilters().at(i));
                                     });
    Bind::Property(vm, {QStringLiteral("FilteredRuleCount"), QStringLiteral("TotalRuleCount")}, RuleCounter,
                   [this, vm] {
                       // With 3 rules passing the filter out of 12, the label reads "3 / 12".
                       RuleCounter->setText(CompositeFormatter::Format(
                           QStringLiteral("{0} / {1}"), {vm->FilteredRuleCount(), vm->TotalRuleCount()}));
                   });

    // Grid.
    ImportRulesDataGrid->setModel(vm->Source());
    FitColumns();
    // setModel gives the view a new selection model, so this connection has to be made after it;
    // one made earlier would listen to the replaced object.
    _viewModelConnections << connect(
        ImportRulesDataGrid->selectionModel(), &QItemSelectionModel::selectionChanged, vm, [this, vm] {
            // Selections made by the binding below came from the view model and must not be
            // reported back to it as clicks.
            if (_selectingFromViewModel) return;
            const QModelIndexList rows = ImportRulesDataGrid->selectionModel()->selectedRows();
            // The grid allows one selected row at most, so the first is enough; -1 reports that
            // the selection was cleared.
            vm->OnGridSelectionChanged(rows.isEmpty() ? -1 : rows.front().row());
        });
    Bind::Property(vm, {QStringLiteral("Source"), QStringLiteral("SourceSelectedRow")}, ImportRulesDataGrid,
                   [this, vm] {
                       // A new source starts unsorted; the view's sort indicator follows.
                       ImportRulesDataGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
                       const int row = vm->SourceSelectedRow();
                       // selectRow and clearSelection emit selectionChanged before they return, so
                       // the flag needs to be set just around these calls. Leaving it set would
                       // make the handler above ignore the user's clicks.
                       _selectingFromViewModel = true;
                       if (row >= 0)
                           ImportRulesDataGrid->selectRow(row);
                       else
                           ImportRulesDataGrid->clearSelection();
                       _selectingFromViewModel = false;
                   });

    // Edit box.
    Bind::Property(vm, {QStringLiteral("HasSelection"), QStringLiteral("IsEditable")}, EditBox,
                   [this, vm] { EditBox->setEnabled(vm->HasSelection() && vm->IsEditable()); });
    QLineEdit *patterns[] = {ImportRulesEditPattern1, ImportRulesEditPattern2, ImportRulesEditPattern3};
    // Binds the three pattern fields in one loop: i = 0 gives the property name EditPattern1 and
    // the matching getter and setter, i = 2 gives EditPattern3. The lambdas capture i by value
    // because they are used after the loop has ended.
    for (int i = 0; i < 3; ++i)
        Bind::Text(
            patterns[i], vm, QStringLiteral("EditPattern%1").arg(i + 1),
            [vm, i] {
                return i == 0 ? vm->EditPattern1() : i == 1 ? vm->EditPattern2() : vm->EditPattern3();
            },
            [vm, i](const QString &v) {
                if (i == 0)
                    vm->SetEditPattern1(v);
                else if (i == 1)
                    vm->SetEditPattern2(v);
                else
                    vm->SetEditPattern3(v);
            });
    Bind::Property(vm, {QStringLiteral("TemplateAssignments"), QStringLiteral("EditSelectedTemplate")},
                   ImportRulesEditTemplate, [this, vm] {
                       FillCombo(ImportRulesEditTemplate, vm->TemplateAssignments(),
                                 vm->EditSelectedTemplate());
                   });
    // Unlike the filters above, an index outside the list is passed on as nullopt, so an empty
    // choice clears the rule's template instead of being ignored.
    _viewModelConnections << connect(
        ImportRulesEditTemplate, &QComboBox::currentIndexChanged, vm, [vm](int i) {
            const QList<TemplateFilterItem> &all = vm->TemplateAssignments();
            vm->SetEditSelectedTemplate(i >= 0 && i < all.size() ? std::optional(all.at(i)) : std::nullopt);
        });
    Bind::Value(
        ImportRulesEditPriority, vm, QStringLiteral("EditPriority"), [vm] { return vm->EditPriority(); },
        [vm](int v) { vm->SetEditPriority(v); });
    Bind::Checked(
        ImportRulesUseAmountToleranceCheckBox, vm, QStringLiteral("EditUseAmountTolerance"),
        [vm] { return vm->EditUseAmountTolerance(); }, [vm](bool v) { vm->SetEditUseAmountTolerance(v); });
    Bind::Checked(
        ImportRulesAutoUpdateAmountCheckBox, vm, QStringLiteral("EditAutoUpdateAmount"),
        [vm] { return vm->EditAutoUpdateAmount(); }, [vm](bool v) { vm->SetEditAutoUpdateAmount(v); });
    // Without the amount tolerance, the automatic update, the amount and the percentage cannot be
    // edited. Disabling leaves their contents in place, so they are still there when the option is
    // switched on again.
    Bind::Property(vm, {QStringLiteral("EditUseAmountTolerance")}, this, [this, vm] {
        const bool on = vm->EditUseAmountTolerance();
        ImportRulesAutoUpdateAmountCheckBox->setEnabled(on);
        MatchAmountStack->setEnabled(on);
        ToleranceStack->setEnabled(on);
    });
    _viewModelConnections << connect(ImportRulesEditMatchAmount, &CurrencyTextBox::TextChanged, vm,
                                     [vm](const QString &v) { vm->SetEditMatchAmountText(v); });
    Bind::Property(vm, {QStringLiteral("EditMatchAmountText")}, ImportRulesEditMatchAmount, [this, vm] {
        // Completes the two-way binding by hand. Text typed by the user comes back here as a
        // property change; comparing first avoids setting the same text again, which could disturb
        // the cursor and send the change round once more.
        if (ImportRulesEditMatchAmount->Text() != vm->EditMatchAmountText())
            ImportRulesEditMatchAmount->SetText(vm->EditMatchAmountText());
    });
    Bind::Text(
        ImportRulesEditTolerancePercent, vm, QStringLiteral("EditAmountTolerancePercentText"),
        [vm] { return vm->EditAmountTolerancePercentText(); },
        [vm](const QString &v) { vm->SetEditAmountTolerancePercentText(v); });

    Bind::Property(vm, {QStringLiteral("IsOrphanedSelected")}, OrphanedWarning,
                   [this, vm] { OrphanedWarning->setVisible(vm->IsOrphanedSelected()); });
    Bind::Property(vm, {QStringLiteral("StatusMessage")}, StatusText, [this, vm] {
        StatusText->setText(vm->StatusMessage());
        // A hidden label takes no room in the action row, so an empty message leaves no gap.
        StatusText->setVisible(!vm->StatusMessage().isEmpty());
    });
    Bind::CommandTo(ImportRulesSaveButton, vm->SaveRuleCommand());
    Bind::CommandTo(ImportRulesDeleteRuleButton, vm->DeleteRuleCommand());
    Bind::CommandTo(ImportRulesDeleteProfileButton, vm->DeleteProfileCommand());
    Bind::CommandTo(ImportRulesCloseButton, vm->CloseCommand());
}
