/*
 * Builds the CSV import form once, in the constructor, and ties it to a view model later, in
 * SetDataContext. Widgets pass the user's input to the view model, and its property changes come
 * back through bindings that refill boxes, swap the preview model and show or hide blocks.
 * Refilling a box from the view model blocks the box's signals, so the refill is not written back
 * as a choice of the user. Fixed texts are registered with their resource keys during construction
 * and fetched by Retranslate, once at the end of the constructor and again on a culture change.
 * The file, detail and preview blocks scroll, while the status block sits below the scroll area.
 */
#include "import/CsvImportPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "accounts/AccountSelectorControl.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "import/ColumnSeparatorDelegate.h"
#include "import/CsvPreviewTableModel.h"
#include "mvvm/Bindings.h"

namespace {

// The roles that have a column box; Ignore has none. SetDataContext connects to ColumnCombo(role)
// without checking it, so a role added here also needs its case in ColumnCombo, which otherwise
// returns null.
constexpr CsvColumnRole Roles[6] = {CsvColumnRole::Date,           CsvColumnRole::Amount,
                                    CsvColumnRole::NegativeAmount, CsvColumnRole::Text,
                                    CsvColumnRole::VoucherID,      CsvColumnRole::Recipient};

// A column box whose entry ("Verwendungszweck: Rechnung 01/24 …") is wider than the box ends in
// "…" rather than being cut off mid-letter.
class ElidingComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // Replaces the default painting in two steps: first the frame and arrow, then the label with a
    // shortened text. Just the local style option is changed, so the item keeps its full text for
    // itemText() and for the drop-down list.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        // The style says how much room the arrow and frame leave for the text. Eliding to the
        // width of the whole box would let the text run under the arrow.
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

// Creates a label for text that may come from a bank statement. An empty style sets no style
// sheet, so the label keeps what it inherits from its parents.
QLabel *PlainLabel(QWidget *parent, const QString &style = QString())
{
    auto *label = new QLabel(parent);
    // Nothing a statement holds may turn into markup or a link.
    label->setTextFormat(Qt::PlainText);
    // Without text interaction the label takes no mouse selection and no keyboard focus.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

QLabel *SmallLabel(QWidget *parent)
{
    return PlainLabel(parent, QStringLiteral("color: #666666; font-size: 12px; font-weight: 500;"));
}

// Each line of the lines above the data cut for display.
QString ShownLines(const QString &text)
{
    // Cuts line by line, so that a very long first line does not use up the room of the lines
    // after it. The line breaks are put back afterwards, and an empty line stays an empty line.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = CsvPreviewTableModel::ForDisplay(line);
    return lines.join(QLatin1Char('\n'));
}

// Replaces the text when it differs. Setting the same text again would put the cursor and the
// scroll position back to the start, so equal text returns early.
void SyncText(QPlainTextEdit *edit, const QString &text)
{
    if (edit->toPlainText() == text) return;
    // Keeps the edit from reporting a change that came from the program and not from the user.
    const QSignalBlocker block(edit);
    edit->setPlainText(text);
}

// The rules find their widgets by object name, so changing a name passed to setObjectName drops
// its styling without an error. The sheet is set both on the scrolled content and on the status
// block, because the status block is not a child of the content and would inherit nothing from it.
const QString PanelStyle = QStringLiteral(
    "QGroupBox { border: 1px solid #CCCCCC; border-radius: 4px; margin-top: 18px; padding: 8px; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px; "
    "  padding: 0 4px; color: #444444; font-weight: 600; }"
    "#ImportCsvImportButton { background: #4CAF50; color: white; padding: 8px 16px; min-width: 100px; "
    "  border: none; border-radius: 4px; font-weight: 600; }"
    "#ImportCsvImportButton:hover { background: #46A049; }"
    "#ImportCsvImportButton:pressed { background: #3D8E41; }"
    "#ImportCsvImportButton:disabled { background: #BDBDBD; }"
    "#ImportCsvDetailsToggleButton { background: transparent; border: none; color: #5577AA; "
    "  font-size: 12px; text-align: left; padding: 2px 0; }"
    "#ImportCsvDetailsToggleButton:hover { color: #3355AA; }"
    "#CsvImportContent { background: #FFFFFF; }"
    "#ImportCsvPreviewTreeDataGrid { font-size: 11px; alternate-background-color: #F0F0F0; "
    "  background: #FFFFFF; border: 1px solid #E0E0E0; }"
    "#ImportCsvPreviewTreeDataGrid::item { padding: 3px 6px; }"
    "#ImportCsvPreviewTreeDataGrid QHeaderView::section { background: #E8E8E8; padding: 3px 6px; "
    "  font-size: 11px; border: none; border-right: 1px solid #D0D0D0; }"
    "#ImportCsvHeaderTextBox { font-family: Consolas, 'Courier New', monospace; font-size: 11px; "
    "  color: #555555; background: #FAFAFA; border: 1px solid #E0E0E0; border-radius: 3px; }"
    "#ImportCsvFileBlock, #ImportCsvStatusBlock { border: 1px solid #DDDDDD; border-radius: 4px; }");

// Wide enough for its longest entry: the part a cut would take, "(|)", says which character it is.
void FitToItems(QComboBox *box)
{
    // Ten characters are the least width, which also covers a box that has no entries yet.
    int longest = 10;
    for (int i = 0; i < box->count(); ++i)
        longest = std::max(longest, static_cast<int>(box->itemText(i).size()));
    // Has an effect on the width because the boxes use AdjustToMinimumContentsLengthWithIcon,
    // which takes the width from this number and not from the entries. A longest entry of 14
    // characters gives 14, one of 6 gives 10.
    box->setMinimumContentsLength(longest);
}

} // namespace

// Creates the widgets, registers their resource keys and sets the state shown without a view
// model. Two steps depend on order: the event filter loop must follow the creation of the boxes,
// and Retranslate must follow the registration of the texts and groups.
CsvImportPanel::CsvImportPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CsvImportPanel"));
    setFocusPolicy(Qt::NoFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Scroller = new QScrollArea(this);
    Scroller->setObjectName(QStringLiteral("CsvImportScroller"));
    Scroller->setFrameShape(QFrame::NoFrame);
    Scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the width of the viewport. This goes with the horizontal scroll bar
    // being switched off: content wider than the viewport could not be reached.
    Scroller->setWidgetResizable(true);
    Scroller->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(Scroller);

    // Created without a parent, because setWidget below hands it over to the scroll area, which
    // then owns it.
    _content = new QWidget;
    _content->setObjectName(QStringLiteral("CsvImportContent"));
    // Has the widget paint the background that its style sheet gives it.
    _content->setAttribute(Qt::WA_StyledBackground);
    _content->setStyleSheet(PanelStyle);
    // No minimum width: in a narrow window the dialog shrinks to it rather than losing its edge.
    _content->setMaximumWidth(1200);
    auto *grid = new QVBoxLayout(_content);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setSpacing(10);
    Scroller->setWidget(_content);

    // Registers a label or button with its resource key. The widget has no text until Retranslate
    // runs, and a widget left out here stays without one.
    auto text = [this](QWidget *w, const char *key) { _texts.append({w, key}); };

    // Row 1: file, bank account and (with several) profile.
    auto *fileBlock = new QFrame(_content);
    fileBlock->setObjectName(QStringLiteral("ImportCsvFileBlock"));
    auto *fileGrid = new QGridLayout(fileBlock);
    fileGrid->setContentsMargins(10, 10, 10, 10);
    fileGrid->setHorizontalSpacing(6);
    fileGrid->setVerticalSpacing(4);
    QLabel *fileLabel = SmallLabel(fileBlock);
    text(fileLabel, "ImportCsvFile");
    ImportCsvFilePathTextBox = new QLineEdit(fileBlock);
    ImportCsvFilePathTextBox->setObjectName(QStringLiteral("ImportCsvFilePathTextBox"));
    ImportCsvFilePathTextBox->setFixedHeight(28);
    ImportCsvBrowseButton = new QPushButton(fileBlock);
    ImportCsvBrowseButton->setObjectName(QStringLiteral("ImportCsvBrowseButton"));
    ImportCsvBrowseButton->setFixedHeight(30);
    // In a dialog, Enter presses an auto-default button. Switching this off on the panel's buttons
    // keeps Enter in a text field from opening the file choice or starting the import.
    ImportCsvBrowseButton->setAutoDefault(false);
    text(ImportCsvBrowseButton, "ImportCsvBrowse");
    fileGrid->addWidget(fileLabel, 0, 0, 1, 2);
    fileGrid->addWidget(ImportCsvFilePathTextBox, 1, 0);
    fileGrid->addWidget(ImportCsvBrowseButton, 1, 1);
    QLabel *bankLabel = SmallLabel(fileBlock);
    text(bankLabel, "ImportCsvBankAccount");
    ImportCsvBankAccountSelector = new AccountSelectorControl(fileBlock);
    ImportCsvBankAccountSelector->setObjectName(QStringLiteral("ImportCsvBankAccountSelector"));
    ImportCsvBankAccountSelector->setFixedHeight(32);
    // An empty row 6 pixels high sets the bank account apart from the file path, in addition to
    // the grid's own spacing.
    fileGrid->addItem(new QSpacerItem(0, 6), 2, 0);
    fileGrid->addWidget(bankLabel, 3, 0, 1, 2);
    fileGrid->addWidget(ImportCsvBankAccountSelector, 4, 0, 1, 2);
    // Label and box share one widget, so a single setVisible takes both out of the layout. The 6
    // pixel top margin belongs to this widget too and leaves no empty strip when it is hidden.
    ProfileRow = new QWidget(fileBlock);
    auto *profileLayout = new QVBoxLayout(ProfileRow);
    profileLayout->setContentsMargins(0, 6, 0, 0);
    profileLayout->setSpacing(4);
    QLabel *profileLabel = SmallLabel(ProfileRow);
    text(profileLabel, "ImportCsvProfile");
    ImportCsvProfileComboBox = new QComboBox(ProfileRow);
    ImportCsvProfileComboBox->setObjectName(QStringLiteral("ImportCsvProfileComboBox"));
    ImportCsvProfileComboBox->setFixedHeight(30);
    profileLayout->addWidget(profileLabel);
    profileLayout->addWidget(ImportCsvProfileComboBox);
    fileGrid->addWidget(ProfileRow, 5, 0, 1, 2);
    grid->addWidget(fileBlock);

    // Row 2: the details toggle and the details.
    ImportCsvDetailsToggleButton = new QPushButton(_content);
    ImportCsvDetailsToggleButton->setObjectName(QStringLiteral("ImportCsvDetailsToggleButton"));
    ImportCsvDetailsToggleButton->setProperty("class", QStringLiteral("details-toggle"));
    ImportCsvDetailsToggleButton->setCursor(Qt::PointingHandCursor);
    ImportCsvDetailsToggleButton->setFlat(true);
    ImportCsvDetailsToggleButton->setAutoDefault(false);
    grid->addWidget(ImportCsvDetailsToggleButton, 0, Qt::AlignLeft);
    // Holds the four detail groups, so that the toggle can show or hide them together.
    DetailsPanel = new QWidget(_content);
    auto *details = new QVBoxLayout(DetailsPanel);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(6);
    // Adds a titled box below the previous ones, so the order of the calls is the order on screen.
    // Titles go into a list of their own because a group box takes setTitle, not setText. The
    // caller still has to give the box a layout.
    auto group = [&](const char *key) {
        auto *box = new QGroupBox(DetailsPanel);
        _groups.append({box, key});
        details->addWidget(box);
        return box;
    };
    // Puts a label above its input by giving each logical row two grid rows: row 0 uses grid rows
    // 0 and 1, row 1 uses 2 and 3. The input must already have its parent, since the label is
    // created in the same one.
    auto labelled = [&](QGridLayout *layout, int row, int column, const char *key, QWidget *input) {
        QLabel *label = SmallLabel(input->parentWidget());
        text(label, key);
        layout->addWidget(label, row * 2, column);
        layout->addWidget(input, row * 2 + 1, column);
    };
    // Creates a box whose width does not depend on its entries, so a long column name from a file
    // cannot stretch the dialog. What does not fit is elided when painting. FitToItems later
    // raises the minimum for boxes whose entries should stay readable in full.
    auto combo = [](QWidget *parent, const char *name) -> QComboBox * {
        auto *c = new ElidingComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        c->setFixedHeight(30);
        c->setMinimumContentsLength(10);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return c;
    };
    auto lineEdit = [](QWidget *parent, const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->setFixedHeight(28);
        return e;
    };

    QGroupBox *settings = group("ImportCsvDetectedSettings");
    auto *settingsGrid = new QGridLayout(settings);
    settingsGrid->setHorizontalSpacing(10);
    settingsGrid->setVerticalSpacing(4);
    ImportCsvSeparatorComboBox = combo(settings, "ImportCsvSeparatorComboBox");
    ImportCsvDateFormatTextBox = lineEdit(settings, "ImportCsvDateFormatTextBox");
    ImportCsvDecimalMarkComboBox = combo(settings, "ImportCsvDecimalMarkComboBox");
    ImportCsvEncodingTextBox = lineEdit(settings, "ImportCsvEncodingTextBox");
    ImportCsvSkipLinesNumeric = new QSpinBox(settings);
    ImportCsvSkipLinesNumeric->setObjectName(QStringLiteral("ImportCsvSkipLinesNumeric"));
    // The spin box clamps to this range, so a number above 100 cannot be entered here.
    ImportCsvSkipLinesNumeric->setRange(0, 100);
    ImportCsvSkipLinesNumeric->setFixedHeight(28);
    ImportCsvSkipLinesNumeric->setAlignment(Qt::AlignRight);
    labelled(settingsGrid, 0, 0, "ImportCsvSeparator", ImportCsvSeparatorComboBox);
    labelled(settingsGrid, 0, 1, "ImportCsvDateFormat", ImportCsvDateFormatTextBox);
    labelled(settingsGrid, 0, 2, "ImportCsvDecimalMark", ImportCsvDecimalMarkComboBox);
    labelled(settingsGrid, 0, 3, "ImportCsvEncoding", ImportCsvEncodingTextBox);
    labelled(settingsGrid, 0, 4, "ImportCsvSkipLines", ImportCsvSkipLinesNumeric);
    // Equal stretch shares the width evenly among the five inputs, whatever their own size hints
    // are.
    for (int c = 0; c < 5; ++c)
        settingsGrid->setColumnStretch(c, 1);

    QGroupBox *mappings = group("ImportCsvColumnMappings");
    auto *mappingGrid = new QGridLayout(mappings);
    mappingGrid->setHorizontalSpacing(10);
    mappingGrid->setVerticalSpacing(4);
    ImportCsvColDateComboBox = combo(mappings, "ImportCsvColDateComboBox");
    ImportCsvColAmountComboBox = combo(mappings, "ImportCsvColAmountComboBox");
    ImportCsvColNegAmountComboBox = combo(mappings, "ImportCsvColNegAmountComboBox");
    ImportCsvColTextComboBox = combo(mappings, "ImportCsvColTextComboBox");
    ImportCsvColVoucherComboBox = combo(mappings, "ImportCsvColVoucherComboBox");
    ImportCsvColRecipientComboBox = combo(mappings, "ImportCsvColRecipientComboBox");
    labelled(mappingGrid, 0, 0, "ImportCsvColDate", ImportCsvColDateComboBox);
    labelled(mappingGrid, 0, 1, "ImportCsvColAmount", ImportCsvColAmountComboBox);
    labelled(mappingGrid, 0, 2, "ImportCsvColNegAmount", ImportCsvColNegAmountComboBox);
    labelled(mappingGrid, 1, 0, "ImportCsvColText", ImportCsvColTextComboBox);
    labelled(mappingGrid, 1, 1, "ImportCsvColVoucher", ImportCsvColVoucherComboBox);
    labelled(mappingGrid, 1, 2, "ImportCsvColRecipient", ImportCsvColRecipientComboBox);
    for (int c = 0; c < 3; ++c)
        mappingGrid->setColumnStretch(c, 1);

    QGroupBox *profile = group("ImportCsvProfile");
    auto *profileGrid = new QGridLayout(profile);
    profileGrid->setHorizontalSpacing(10);
    profileGrid->setVerticalSpacing(4);
    ImportCsvDetailsProfileComboBox = combo(profile, "ImportCsvDetailsProfileComboBox");
    ImportCsvProfileNameTextBox = lineEdit(profile, "ImportCsvProfileNameTextBox");
    ImportCsvSaveProfileButton = new QPushButton(profile);
    ImportCsvSaveProfileButton->setObjectName(QStringLiteral("ImportCsvSaveProfileButton"));
    ImportCsvSaveProfileButton->setFixedHeight(30);
    ImportCsvSaveProfileButton->setAutoDefault(false);
    text(ImportCsvSaveProfileButton, "ImportCsvSaveProfile");
    labelled(profileGrid, 0, 0, "ImportCsvSelectedProfile", ImportCsvDetailsProfileComboBox);
    labelled(profileGrid, 0, 1, "ImportCsvProfileName", ImportCsvProfileNameTextBox);
    // Grid row 1 is the input row that labelled() uses for its logical row 0, so the button stands
    // beside the two inputs and not beside their labels. Its column has no stretch and keeps the
    // button's own width.
    profileGrid->addWidget(ImportCsvSaveProfileButton, 1, 2, Qt::AlignBottom);
    profileGrid->setColumnStretch(0, 1);
    profileGrid->setColumnStretch(1, 1);

    QGroupBox *preview = group("ImportCsvColumnPreview");
    auto *previewLayout = new QVBoxLayout(preview);
    previewLayout->setSpacing(6);
    ImportCsvHeaderTextBox = new QPlainTextEdit(preview);
    ImportCsvHeaderTextBox->setObjectName(QStringLiteral("ImportCsvHeaderTextBox"));
    ImportCsvHeaderTextBox->setReadOnly(true);
    ImportCsvHeaderTextBox->setMaximumHeight(50);
    // Without wrapping, one line of the file stays one line on screen. Together with the low
    // maximum height this keeps a long header from pushing the preview down.
    ImportCsvHeaderTextBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    previewLayout->addWidget(ImportCsvHeaderTextBox);
    PreviewPlaceholder =
        PlainLabel(preview, QStringLiteral("color: #999999; font-style: italic; padding: 20px;"));
    PreviewPlaceholder->setAlignment(Qt::AlignCenter);
    text(PreviewPlaceholder, "ImportCsvSelectFile");
    previewLayout->addWidget(PreviewPlaceholder);
    ImportCsvPreviewTreeDataGrid = new QTableView(preview);
    ImportCsvPreviewTreeDataGrid->setObjectName(QStringLiteral("ImportCsvPreviewTreeDataGrid"));
    // The table is for looking at, so focus, selection and editing are switched off here and
    // below. It is therefore skipped when the user tabs through the form.
    ImportCsvPreviewTreeDataGrid->setFocusPolicy(Qt::NoFocus);
    ImportCsvPreviewTreeDataGrid->setAlternatingRowColors(true);
    // The delegate set next draws the vertical separators, and Qt's grid would add a second set of
    // lines.
    ImportCsvPreviewTreeDataGrid->setShowGrid(false);
    // A view does not take ownership of its item delegate. Passing the table as parent is what
    // gets the delegate deleted with it.
    ImportCsvPreviewTreeDataGrid->setItemDelegate(
        new ColumnSeparatorDelegate(QColor(0xD0, 0xD0, 0xD0), ImportCsvPreviewTreeDataGrid));
    ImportCsvPreviewTreeDataGrid->setSelectionMode(QAbstractItemView::NoSelection);
    ImportCsvPreviewTreeDataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ImportCsvPreviewTreeDataGrid->setTextElideMode(Qt::ElideRight);
    ImportCsvPreviewTreeDataGrid->setWordWrap(false);
    ImportCsvPreviewTreeDataGrid->verticalHeader()->setVisible(false);
    // FitPreviewColumns multiplies this row height by the number of rows, so the rows have to keep
    // the default size for the computed height to fit.
    ImportCsvPreviewTreeDataGrid->verticalHeader()->setDefaultSectionSize(22);
    // Fixed stops the user from dragging column borders, while setColumnWidth from the program
    // still works.
    ImportCsvPreviewTreeDataGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ImportCsvPreviewTreeDataGrid->horizontalHeader()->setHighlightSections(false);
    ImportCsvPreviewTreeDataGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A starting height that holds until FitPreviewColumns runs with a model.
    ImportCsvPreviewTreeDataGrid->setFixedHeight(180);
    previewLayout->addWidget(ImportCsvPreviewTreeDataGrid);
    grid->addWidget(DetailsPanel);

    // Takes up spare height, so that the blocks stay together at the top when the details are
    // closed.
    grid->addStretch(1);

    // Row 3: status, the skip-duplicates box and the buttons, below the scrolling part so that
    // Import and Close stay in sight however small the window is.
    auto *statusBlock = new QFrame(this);
    statusBlock->setStyleSheet(PanelStyle);
    statusBlock->setObjectName(QStringLiteral("ImportCsvStatusBlock"));
    auto *status = new QVBoxLayout(statusBlock);
    status->setContentsMargins(10, 10, 10, 10);
    status->setSpacing(6);
    ImportCsvStatusTextBlock = PlainLabel(statusBlock, QStringLiteral("color: #444444; font-weight: 600;"));
    ImportCsvStatusTextBlock->setObjectName(QStringLiteral("ImportCsvStatusTextBlock"));
    ImportCsvStatusTextBlock->setWordWrap(true);
    ImportCsvStatusDetailTextBlock =
        PlainLabel(statusBlock, QStringLiteral("color: #666666; font-size: 12px;"));
    ImportCsvStatusDetailTextBlock->setObjectName(QStringLiteral("ImportCsvStatusDetailTextBlock"));
    ImportCsvStatusDetailTextBlock->setWordWrap(true);
    status->addWidget(ImportCsvStatusTextBlock);
    status->addWidget(ImportCsvStatusDetailTextBlock);
    ImportCsvAutoSkipCheckBox = new QCheckBox(statusBlock);
    ImportCsvAutoSkipCheckBox->setObjectName(QStringLiteral("ImportCsvAutoSkipCheckBox"));
    text(ImportCsvAutoSkipCheckBox, "ImportCsvAutoSkipDuplicates");
    status->addWidget(ImportCsvAutoSkipCheckBox);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch(1);
    ImportCsvImportButton = new QPushButton(statusBlock);
    ImportCsvImportButton->setObjectName(QStringLiteral("ImportCsvImportButton"));
    ImportCsvImportButton->setProperty("class", QStringLiteral("import-action"));
    ImportCsvImportButton->setAutoDefault(false);
    text(ImportCsvImportButton, "ImportCsvImport");
    ImportCsvCloseButton = new QPushButton(statusBlock);
    ImportCsvCloseButton->setObjectName(QStringLiteral("ImportCsvCloseButton"));
    ImportCsvCloseButton->setAutoDefault(false);
    ImportCsvCloseButton->setMinimumWidth(90);
    ImportCsvCloseButton->setMinimumHeight(32);
    ImportCsvImportButton->setMinimumHeight(32);
    text(ImportCsvCloseButton, "ImportCsvClose");
    buttons->addWidget(ImportCsvImportButton);
    buttons->addWidget(ImportCsvCloseButton);
    status->addLayout(buttons);
    // Belongs to the panel and not to the scrolled content. The margins of 10 at the left and
    // right repeat those of the content, which lines up the blocks.
    _bottom = new QWidget(this);
    _bottom->setObjectName(QStringLiteral("CsvImportBottom"));
    _bottom->setAttribute(Qt::WA_StyledBackground);
    _bottom->setStyleSheet(QStringLiteral("#CsvImportBottom { background: #FFFFFF; }"));
    auto *bottom = new QVBoxLayout(_bottom);
    bottom->setContentsMargins(10, 0, 10, 10);
    bottom->addWidget(statusBlock);
    outer->addWidget(_bottom);
    // The status block lines up with the blocks above it, beside the scroll bar when there is one.
    connect(Scroller->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, bottom](int, int max) {
        // The maximum is 0 when the content fits and no bar is needed. With a bar 14 pixels wide
        // the right margin becomes 24, otherwise it stays 10.
        const int bar = max > 0 ? Scroller->verticalScrollBar()->sizeHint().width() : 0;
        bottom->setContentsMargins(10, 0, 10 + bar, 10);
    });

    // A box changes its value under the wheel only once the user has put the focus on it;
    // otherwise the wheel scrolls the dialog.
    _content->installEventFilter(this);
    // Finds the boxes that exist at this moment, at whatever depth. A box created further down
    // would get neither the filter nor the focus policy.
    for (QWidget *box : _content->findChildren<QWidget *>()) {
        if (!qobject_cast<QComboBox *>(box) && !qobject_cast<QAbstractSpinBox *>(box)) continue;
        // The default for these boxes also accepts focus from the wheel. Turning the wheel over a
        // box would then focus it first, and the focus test in eventFilter would let the change
        // through.
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(this);
    }

    // The state before a file is read: what depends on data is hidden, and the placeholder stays
    // visible in the preview group.
    DetailsPanel->setVisible(false);
    ProfileRow->setVisible(false);
    ImportCsvHeaderTextBox->setVisible(false);
    ImportCsvPreviewTreeDataGrid->setVisible(false);
    ImportCsvAutoSkipCheckBox->setVisible(false);
    ImportCsvStatusDetailTextBlock->setVisible(false);
    Retranslate();
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { Retranslate(); });
}

QSize CsvImportPanel::sizeHint() const
{
    // The scroll area asks for its content's full height, up to what a window usually offers;
    // the frame shrinks it further to the window it sits in.
    const QSize content = _content->sizeHint();
    // Limits the width to 800 to 1200, the upper end being the content's maximum width, and adds
    // room for the scroll bar. With a 14 pixel bar, content 650 wide asks for 814 and content 1500
    // wide for 1214. Heights of 500 for the content and 130 for the bottom part ask for 630; 700
    // and 130 would make 830 and are cut to 720.
    return {std::clamp(content.width(), 800, 1200) + Scroller->verticalScrollBar()->sizeHint().width(),
            std::min(content.height() + _bottom->sizeHint().height(), 720)};
}

// Serves two purposes for the widgets it is installed on: it passes on size changes of the content
// and redirects the wheel away from boxes without focus. Other events go on as usual.
bool CsvImportPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The scroll area keeps its content's growth to itself; the frame must hear of it to grow.
    if (watched == _content && event->type() == QEvent::LayoutRequest) updateGeometry();
    if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
        !static_cast<QWidget *>(watched)->hasFocus()) {
        // The scroll bar gets the same event, so speed and direction match normal scrolling.
        // Returning true then keeps the event from the box, whose value would change as well.
        QCoreApplication::sendEvent(Scroller->verticalScrollBar(), event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Fetches the fixed texts again in the current language. It also runs in the constructor, before
// there is a view model and before the format boxes have entries, so it has to cope with both
// being absent.
void CsvImportPanel::Retranslate()
{
    // Check boxes and push buttons both take the button branch. A registered widget that is
    // neither label nor button is passed over silently.
    for (const auto &[widget, key] : _texts) {
        const QString value = General::GetResource(QString::fromLatin1(key));
        if (auto *label = qobject_cast<QLabel *>(widget))
            label->setText(value);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setText(value);
    }
    for (const auto &[box, key] : _groups)
        box->setTitle(General::GetResource(QString::fromLatin1(key)));
    const QString selectFile = General::GetResource(QStringLiteral("ImportCsvSelectFile"));
    ImportCsvFilePathTextBox->setPlaceholderText(selectFile);
    ImportCsvProfileNameTextBox->setPlaceholderText(
        General::GetResource(QStringLiteral("ImportCsvProfileName")));
    // This text depends on whether the details are open, so it comes from the view model and not
    // from the list of keys.
    if (_viewModel) ImportCsvDetailsToggleButton->setText(_viewModel->DetailsToggleText());
    // Renames the entries in place, which keeps the current index. Clearing and refilling would
    // move the index and could change the chosen separator. It relies on the box having its
    // entries in the order of All(); an empty box skips the loop.
    for (int i = 0; i < ImportCsvSeparatorComboBox->count() && i < SeparatorItem::All().size(); ++i)
        ImportCsvSeparatorComboBox->setItemText(i, SeparatorItem::All().at(i).DisplayName());
    for (int i = 0; i < ImportCsvDecimalMarkComboBox->count() && i < DecimalMarkItem::All().size(); ++i)
        ImportCsvDecimalMarkComboBox->setItemText(i, DecimalMarkItem::All().at(i).DisplayName());
    // Entry lengths differ between languages, so the widths are worked out again after the
    // renaming.
    FitToItems(ImportCsvSeparatorComboBox);
    FitToItems(ImportCsvDecimalMarkComboBox);
}

// Gives the box for a role, or null for a role without one, such as Ignore. FillColumnCombo tests
// for null before using the result.
QComboBox *CsvImportPanel::ColumnCombo(CsvColumnRole role) const
{
    switch (role) {
    case CsvColumnRole::Date:
        return ImportCsvColDateComboBox;
    case CsvColumnRole::Amount:
        return ImportCsvColAmountComboBox;
    case CsvColumnRole::NegativeAmount:
        return ImportCsvColNegAmountComboBox;
    case CsvColumnRole::Text:
        return ImportCsvColTextComboBox;
    case CsvColumnRole::VoucherID:
        return ImportCsvColVoucherComboBox;
    case CsvColumnRole::Recipient:
        return ImportCsvColRecipientComboBox;
    default:
        return nullptr;
    }
}

// Rebuilds one column box from the view model's entries and marks the selected one. Entry i of the
// box is item i of the list, and the handler in SetDataContext depends on this when it turns an
// index back into an item.
void CsvImportPanel::FillColumnCombo(CsvColumnRole role)
{
    QComboBox *box = ColumnCombo(role);
    if (!box || !_viewModel) return;
    // Clearing the box and adding its first entry both move the current index. Unblocked, the
    // handler would store these passing states as the user's choice and lose the real one.
    const QSignalBlocker block(box);
    box->clear();
    const QList<ColumnMappingItem> &items = _viewModel->ColumnItems(role);
    const std::optional<ColumnMappingItem> &selected = _viewModel->SelectedColumn(role);
    int current = -1;
    for (int i = 0; i < items.size(); ++i) {
        box->addItem(CsvPreviewTableModel::ForDisplay(items.at(i).DisplayName));
        // Compares whole items and not the displayed text, which may have been shortened. The
        // first match wins: with the none entry, A and B in the list and B selected, the index is
        // 2.
        if (selected && *selected == items.at(i) && current < 0) current = i;
    }
    // Also needed when nothing matched: a box selects its first entry by itself when it is added,
    // and -1 takes that selection back.
    box->setCurrentIndex(current);
}

// Fills either of the two profile boxes, in the order of Profiles(), which the index handler
// relies on. Signals are blocked for the same reason as in FillColumnCombo.
void CsvImportPanel::FillProfileCombo(QComboBox *combo)
{
    if (!_viewModel) return;
    const QSignalBlocker block(combo);
    combo->clear();
    int current = -1;
    const std::optional<ImportProfile> &selected = _viewModel->SelectedProfile();
    for (const ImportProfile &p : _viewModel->Profiles()) {
        // Runs before the entry is added, so the count is the index the entry is about to get:
        // with two entries in the box it is 2. Comparing the id finds the profile even if its name
        // has changed.
        if (selected && selected->ProfileId == p.ProfileId && current < 0) current = combo->count();
        combo->addItem(p.ProfileName);
    }
    combo->setCurrentIndex(current);
}

// Sizes the preview to its content, columns first, because their total width decides whether a
// horizontal scroll bar takes up height. Without a model the height stays as it was.
void CsvImportPanel::FitPreviewColumns()
{
    QTableView *view = ImportCsvPreviewTreeDataGrid;
    if (!view->model()) return;
    view->resizeColumnsToContents();
    // A cell is at most 200 wide (plus its padding); its tool tip shows the rest.
    int width = 0;
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        // The limit is 200 plus 6 pixels of padding on each side, as set for the cells in
        // PanelStyle. A column that needs 340 gets 212, one that needs 90 keeps 90.
        view->setColumnWidth(c, std::min(view->columnWidth(c), 212));
        width += view->columnWidth(c);
    }
    // As high as its rows need, between 80 and 180.
    int height = view->horizontalHeader()->sizeHint().height() + 2 * view->frameWidth() +
                 view->model()->rowCount() * view->verticalHeader()->defaultSectionSize();
    // Columns wider than the viewport bring up a scroll bar, which would cover the last row if its
    // height were not added.
    if (width > view->viewport()->width()) height += view->horizontalScrollBar()->sizeHint().height();
    // With a header of 24, a frame of 1 and rows of 22, five rows need 24 + 2 + 110 = 136. Ten
    // rows need 246 and are cut to 180, so the table scrolls; no rows give 26, raised to 80.
    view->setFixedHeight(std::clamp(height, 80, 180));
}

// Connects the panel to a view model, or with null just releases the previous one. Connections
// made directly, without Bind, are added to _viewModelConnections so that the next call can hand
// them to Detach.
void CsvImportPanel::SetDataContext(CsvImportPanelViewModel *vm)
{
    // Has to come before the assignment below, because it needs the previous view model.
    Bind::Detach(this, _viewModel, _viewModelConnections);
    _viewModel = vm;
    // Takes the previous view model's rows out of the table, also when no new view model follows.
    ImportCsvPreviewTreeDataGrid->setModel(nullptr);
    if (!vm) return;

    // Without a selector view model the account control is left as it is.
    if (AccountSelectorViewModel *selector = vm->BankAccountSelectorVM()) {
        ImportCsvBankAccountSelector->SetViewModel(selector);
        // The bank account is an asset account, so this is the one account type passed on.
        ImportCsvBankAccountSelector->Initialize(selector->ParentAccounts(), false, false,
                                                 {AccountTyp::Asset});
    }

    Bind::Text(
        ImportCsvFilePathTextBox, vm, QStringLiteral("FilePath"), [vm] { return vm->FilePath(); },
        [vm](const QString &v) { vm->SetFilePath(v); });
    Bind::CommandTo(ImportCsvBrowseButton, vm->BrowseCommand());
    Bind::Property(vm, {QStringLiteral("ShowProfileSelector")}, ProfileRow,
                   [this, vm] { ProfileRow->setVisible(vm->ShowProfileSelector()); });
    // Both boxes show the same selection. A choice in either goes to the view model, and the
    // change of SelectedProfile refills the two together.
    Bind::Property(vm, {QStringLiteral("Profiles"), QStringLiteral("SelectedProfile")}, this, [this] {
        FillProfileCombo(ImportCsvProfileComboBox);
        FillProfileCombo(ImportCsvDetailsProfileComboBox);
    });
    for (QComboBox *combo : {ImportCsvProfileComboBox, ImportCsvDetailsProfileComboBox})
        _viewModelConnections << connect(combo, &QComboBox::currentIndexChanged, vm, [vm](int index) {
            // An index of -1 means that nothing is chosen and is ignored, so an empty box does not
            // clear the profile. The upper bound guards against a list that has become shorter
            // than the box.
            const std::vector<ImportProfile> &profiles = vm->Profiles();
            if (index >= 0 && index < static_cast<int>(profiles.size()))
                vm->SetSelectedProfile(profiles[static_cast<std::size_t>(index)]);
        });

    Bind::Property(vm, {QStringLiteral("IsDetailsExpanded"), QStringLiteral("DetailsToggleText")}, this,
                   [this, vm] {
                       ImportCsvDetailsToggleButton->setText(vm->DetailsToggleText());
                       DetailsPanel->setVisible(vm->IsDetailsExpanded());
                       // Opening or closing the details changes the content's height, on which
                       // sizeHint is based, so the surrounding layout has to ask again.
                       updateGeometry();
                   });
    Bind::CommandTo(ImportCsvDetailsToggleButton, vm->ToggleDetailsCommand());

    // Format settings.
    {
        const QSignalBlocker block(ImportCsvSeparatorComboBox);
        for (const SeparatorItem &item : vm->SeparatorItems())
            ImportCsvSeparatorComboBox->addItem(item.DisplayName());
    }
    {
        const QSignalBlocker block(ImportCsvDecimalMarkComboBox);
        for (const DecimalMarkItem &item : vm->DecimalMarkItems())
            ImportCsvDecimalMarkComboBox->addItem(item.DisplayName());
    }
    FitToItems(ImportCsvSeparatorComboBox);
    FitToItems(ImportCsvDecimalMarkComboBox);
    // Translates between the box's index and the view model's item. The lookup goes by Value,
    // since display names change with the language. An unknown value gives -1, and an index
    // outside the list changes nothing in the view model.
    Bind::CurrentIndex(
        ImportCsvSeparatorComboBox, vm, QStringLiteral("SelectedSeparatorItem"),
        [vm] {
            const QList<SeparatorItem> &all = vm->SeparatorItems();
            for (int i = 0; i < all.size(); ++i)
                if (all.at(i).Value == vm->SelectedSeparatorItem().Value) return i;
            return -1;
        },
        [vm](int i) {
            if (i >= 0 && i < vm->SeparatorItems().size())
                vm->SetSelectedSeparatorItem(vm->SeparatorItems().at(i));
        });
    Bind::CurrentIndex(
        ImportCsvDecimalMarkComboBox, vm, QStringLiteral("SelectedDecimalMarkItem"),
        [vm] {
            const QList<DecimalMarkItem> &all = vm->DecimalMarkItems();
            for (int i = 0; i < all.size(); ++i)
                if (all.at(i).Value == vm->SelectedDecimalMarkItem().Value) return i;
            return -1;
        },
        [vm](int i) {
            if (i >= 0 && i < vm->DecimalMarkItems().size())
                vm->SetSelectedDecimalMarkItem(vm->DecimalMarkItems().at(i));
        });
    Bind::Text(
        ImportCsvDateFormatTextBox, vm, QStringLiteral("DateFormat"), [vm] { return vm->DateFormat(); },
        [vm](const QString &v) { vm->SetDateFormat(v); });
    Bind::Text(
        ImportCsvEncodingTextBox, vm, QStringLiteral("Encoding"), [vm] { return vm->Encoding(); },
        [vm](const QString &v) { vm->SetEncoding(v); });
    Bind::Value(
        ImportCsvSkipLinesNumeric, vm, QStringLiteral("SkipLines"), [vm] { return vm->SkipLines(); },
        [vm](int v) { vm->SetSkipLines(v); });

    // Column mapping.
    Bind::Property(vm, {QStringLiteral("ColumnItems"), QStringLiteral("SelectedColumn")}, this, [this] {
        // One changed entry list or selection refreshes all six boxes. FillColumnCombo blocks
        // their signals, so this does not call the handlers connected below.
        for (CsvColumnRole role : Roles)
            FillColumnCombo(role);
    });
    // The role is captured by value, so each box's handler reports for its own role.
    for (CsvColumnRole role : Roles)
        _viewModelConnections << connect(
            ColumnCombo(role), &QComboBox::currentIndexChanged, vm, [vm, role](int index) {
                const QList<ColumnMappingItem> &items = vm->ColumnItems(role);
                // Unlike with the profiles, an index outside the list is passed on and clears the
                // role's selection. Choosing the none entry is different: it passes an item that
                // has no ColumnIndex.
                vm->SetSelectedColumn(
                    role, index >= 0 && index < items.size() ? std::optional(items.at(index)) : std::nullopt);
            });
    Bind::Property(vm, {QStringLiteral("IsDebitColumnEnabled"), QStringLiteral("DebitColumnTooltip")},
                   ImportCsvColNegAmountComboBox, [this, vm] {
                       ImportCsvColNegAmountComboBox->setEnabled(vm->IsDebitColumnEnabled());
                       // An empty text bypasses PlainToolTip, so the tool tip is really empty and
                       // Qt shows none.
                       ImportCsvColNegAmountComboBox->setToolTip(
                           vm->DebitColumnTooltip().isEmpty()
                               ? QString()
                               : CsvPreviewTableModel::PlainToolTip(vm->DebitColumnTooltip()));
                   });

    // Profile.
    Bind::Text(
        ImportCsvProfileNameTextBox, vm, QStringLiteral("ProfileName"), [vm] { return vm->ProfileName(); },
        [vm](const QString &v) { vm->SetProfileName(v); });
    Bind::CommandTo(ImportCsvSaveProfileButton, vm->SaveProfileCommand());

    // Preview.
    Bind::Property(vm, {QStringLiteral("HeaderText")}, ImportCsvHeaderTextBox, [this, vm] {
        // ShownLines shortens for display, and SyncText leaves the box alone if the result is what
        // it already shows. Whether the box is visible depends on the full text of the view model.
        SyncText(ImportCsvHeaderTextBox, ShownLines(vm->HeaderText()));
        ImportCsvHeaderTextBox->setVisible(!vm->HeaderText().isEmpty());
    });
    Bind::Property(vm, {QStringLiteral("PreviewSource"), QStringLiteral("HasLivePreview")}, this, [this, vm] {
        QAbstractItemModel *source = vm->PreviewSource();
        // Setting a model resets the view's scroll position and headers, so it is done just for a
        // different one. The columns are fitted in either case, as the same model may hold new
        // rows.
        if (ImportCsvPreviewTreeDataGrid->model() != source) ImportCsvPreviewTreeDataGrid->setModel(source);
        FitPreviewColumns();
        // The table needs a live preview and a model, the placeholder just the absence of a live
        // preview. A live preview without a model therefore shows neither of them.
        const bool shown = vm->HasLivePreview() && source;
        ImportCsvPreviewTreeDataGrid->setVisible(shown);
        PreviewPlaceholder->setVisible(!vm->HasLivePreview());
        ImportCsvAutoSkipCheckBox->setVisible(vm->HasLivePreview());
    });

    // Status and buttons.
    Bind::Property(vm, {QStringLiteral("StatusMessage")}, ImportCsvStatusTextBlock,
                   [this, vm] { ImportCsvStatusTextBlock->setText(vm->StatusMessage()); });
    Bind::Property(vm, {QStringLiteral("StatusDetailMessage")}, ImportCsvStatusDetailTextBlock, [this, vm] {
        ImportCsvStatusDetailTextBlock->setText(vm->StatusDetailMessage());
        // Hiding the empty label also removes its spacing, so the status block closes up.
        ImportCsvStatusDetailTextBlock->setVisible(!vm->StatusDetailMessage().isEmpty());
    });
    Bind::Checked(
        ImportCsvAutoSkipCheckBox, vm, QStringLiteral("AutoSkipDuplicates"),
        [vm] { return vm->AutoSkipDuplicates(); }, [vm](bool v) { vm->SetAutoSkipDuplicates(v); });
    // Decides whether the box can be used; whether it is visible follows HasLivePreview in the
    // preview binding above. With a preview but no duplicates it is shown greyed out.
    Bind::Property(vm, {QStringLiteral("HasDuplicates"), QStringLiteral("DuplicateCount")},
                   ImportCsvAutoSkipCheckBox,
                   [this, vm] { ImportCsvAutoSkipCheckBox->setEnabled(vm->HasDuplicates()); });
    Bind::CommandTo(ImportCsvImportButton, vm->ImportCommand());
    Bind::Property(vm, {QStringLiteral("ShowImportButton")}, ImportCsvImportButton,
                   [this, vm] { ImportCsvImportButton->setVisible(vm->ShowImportButton()); });
    // The panel does not close anything itself; the button triggers the view model's cancel
    // command.
    Bind::CommandTo(ImportCsvCloseButton, vm->CancelCommand());
}
