/*
 * Builds the settings dialog's widgets and ties them to a SettingsPanelViewModel. The constructor
 * lays out the controls without any data; SetDataContext then fills the two combo boxes and binds
 * each control to a property or command, so user input goes into the view model and its property
 * changes come back to the widgets. Storing the settings is left to the view model, reached
 * through the action bar's OK command. The panel has to be constructed first and given its view
 * model afterwards.
 */
#include "dialogs/SettingsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/DialogActionBar.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "core/ToolTipText.h"
#include "dialogs/DialogViewKit.h"
#include "dialogs/SettingsPanelViewModel.h"
#include "mvvm/Bindings.h"

using namespace DialogViewKit;

namespace {

// Gives both combo boxes the same height and font. The object name identifies the widget for
// lookups and style sheets.
QComboBox *Combo(QWidget *parent, const QString &name)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setMinimumHeight(36);
    QFont font = combo->font();
    font.setPixelSize(14);
    combo->setFont(font);
    return combo;
}

} // namespace

SettingsPanel::SettingsPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsPanel"));
    QVBoxLayout *content = nullptr;
    // Card hands back the frame and, through its last argument, the layout inside it; content is
    // usable only after this call.
    QFrame *card = Card(this, QStringLiteral("SettingsCard"), 420, 500, &content);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(20);
    // The stretch of 1 gives spare height to the settings, which keeps the action bar at the
    // bottom edge of the card.
    content->addLayout(stack, 1);

    auto *language = new QVBoxLayout;
    language->setSpacing(4);
    language->addWidget(FieldLabel(card, u"Language"));
    LanguageComboBox = Combo(card, QStringLiteral("LanguageComboBox"));
    language->addWidget(LanguageComboBox);
    stack->addLayout(language);

    SettingsAutoOpenCheckBox = new QCheckBox;
    SettingsAutoOpenCheckBox->setObjectName(QStringLiteral("SettingsAutoOpenCheckBox"));
    // The bare check box is passed to WrappingCheckBox, and the widget it returns is what goes
    // into the layout, not the check box itself.
    stack->addWidget(WrappingCheckBox(card, SettingsAutoOpenCheckBox, u"AutoOpenLastFile"));

    auto *skip = new QVBoxLayout;
    skip->setSpacing(4);
    SettingsSkipPreDuplicateCheckBox = new QCheckBox;
    SettingsSkipPreDuplicateCheckBox->setObjectName(QStringLiteral("SettingsSkipPreDuplicateCheckBox"));
    skip->addWidget(
        WrappingCheckBox(card, SettingsSkipPreDuplicateCheckBox, u"SettingsSkipPreDuplicateLines"));
    ResetSkipPreDuplicateButton = new QPushButton(card);
    ResetSkipPreDuplicateButton->setObjectName(QStringLiteral("ResetSkipPreDuplicateButton"));
    ResetSkipPreDuplicateButton->setStyleSheet(QStringLiteral("font-size: 11px; padding: 2px 8px;"));
    ResourceCaption(ResetSkipPreDuplicateButton, u"SettingsSkipPreDuplicateLinesReset");
    auto *resetRow = new QHBoxLayout;
    // Indents the reset button by 24 pixels so that it reads as belonging to the check box above
    // it.
    resetRow->setContentsMargins(24, 0, 0, 0);
    resetRow->addWidget(ResetSkipPreDuplicateButton);
    resetRow->addStretch(1);
    skip->addLayout(resetRow);
    stack->addLayout(skip);

    // The update controls share one container, so a single setVisible call in SetDataContext hides
    // the label, list, button and status together.
    UpdateSection = new QWidget(card);
    auto *update = new QVBoxLayout(UpdateSection);
    update->setContentsMargins(0, 0, 0, 0);
    update->setSpacing(4);
    update->addWidget(FieldLabel(UpdateSection, u"UpdateCheckFrequency"));
    UpdateCheckComboBox = Combo(UpdateSection, QStringLiteral("UpdateCheckComboBox"));
    update->addWidget(UpdateCheckComboBox);
    auto *checkRow = new QHBoxLayout;
    // The top margin adds to the section's spacing of 4, so the button row sits 4 + 8 = 12 pixels
    // below the combo box.
    checkRow->setContentsMargins(0, 8, 0, 0);
    checkRow->setSpacing(8);
    CheckForUpdatesNowButton = new QPushButton(UpdateSection);
    CheckForUpdatesNowButton->setObjectName(QStringLiteral("CheckForUpdatesNowButton"));
    CheckForUpdatesNowButton->setStyleSheet(QStringLiteral("font-size: 12px; padding: 4px 12px;"));
    ResourceCaption(CheckForUpdatesNowButton, u"CheckForUpdatesNow");
    checkRow->addWidget(CheckForUpdatesNowButton, 0, Qt::AlignVCenter);
    UpdateStatusText = new QLabel(UpdateSection);
    UpdateStatusText->setObjectName(QStringLiteral("UpdateStatusText"));
    // Plain text shows the status message literally, even if it holds characters that look like
    // markup.
    UpdateStatusText->setTextFormat(Qt::PlainText);
    UpdateStatusText->setWordWrap(true);
    UpdateStatusText->setMaximumWidth(300);
    checkRow->addWidget(UpdateStatusText, 1, Qt::AlignVCenter);
    update->addLayout(checkRow);
    stack->addWidget(UpdateSection);

    content->addSpacing(20);
    ActionBar = new DialogActionBar(card);
    // OK is enabled once and for good, matching the view model's CanExecuteOK, which is constantly
    // true.
    ActionBar->SetCanExecuteOK(true);
    content->addWidget(ActionBar);
}

// Fills the lists first and binds afterwards, because an index can only be selected once its entry
// exists. The language entries are appended without clearing the box, so call this once per panel.
// A null view model leaves the panel unbound with empty lists.
void SettingsPanel::SetDataContext(SettingsPanelViewModel *vm)
{
    _viewModel = vm;
    if (!vm) return;
    for (const LanguageOption &option : vm->LanguageOptions())
        LanguageComboBox->addItem(option.DisplayName, option.Code);
    // The index is read before the list is cleared, since clearing changes the box's current
    // index. Signals are blocked because clear, addItem and setCurrentIndex would otherwise report
    // intermediate indexes such as -1 or 0 as if the user had picked them.
    auto fillUpdateOptions = [this, vm] {
        const int index = vm->SelectedUpdateCheckIndex();
        UpdateCheckComboBox->blockSignals(true);
        UpdateCheckComboBox->clear();
        for (const UpdateCheckOption &option : vm->UpdateCheckOptions())
            UpdateCheckComboBox->addItem(option.DisplayName, option.Code);
        UpdateCheckComboBox->setCurrentIndex(index);
        UpdateCheckComboBox->blockSignals(false);
    };
    fillUpdateOptions();
    Bind::CurrentIndex(
        LanguageComboBox, vm, QStringLiteral("SelectedLanguageIndex"),
        [vm] { return vm->SelectedLanguageIndex(); }, [vm](int i) { vm->SetSelectedLanguageIndex(i); });
    Bind::CurrentIndex(
        UpdateCheckComboBox, vm, QStringLiteral("SelectedUpdateCheckIndex"),
        [vm] { return vm->SelectedUpdateCheckIndex(); }, [vm](int i) { vm->SetSelectedUpdateCheckIndex(i); });
    Bind::Checked(
        SettingsAutoOpenCheckBox, vm, QStringLiteral("AutoOpenLastFile"),
        [vm] { return vm->AutoOpenLastFile(); }, [vm](bool v) { vm->SetAutoOpenLastFile(v); });
    Bind::Checked(
        SettingsSkipPreDuplicateCheckBox, vm, QStringLiteral("SkipPreDuplicateLines"),
        [vm] { return vm->SkipPreDuplicateLines(); }, [vm](bool v) { vm->SetSkipPreDuplicateLines(v); });
    // The reset button is shown only while there is a stored answer to forget; it disappears once
    // the reset command has run.
    Bind::Property(vm, {QStringLiteral("CanResetSkipPreDuplicate")}, ResetSkipPreDuplicateButton,
                   [this, vm] { ResetSkipPreDuplicateButton->setVisible(vm->CanResetSkipPreDuplicate()); });
    // Set once without a binding, as the view model decides this in its constructor and offers no
    // setter for it.
    UpdateSection->setVisible(vm->ShowUpdateCheckOption());
    Bind::Property(vm, {QStringLiteral("UpdateStatusMessage"), QStringLiteral("UpdateStatusColor")},
                   UpdateStatusText, [this, vm] {
                       UpdateStatusText->setText(vm->UpdateStatusMessage());
                       // setStyleSheet replaces the whole sheet, so the font size has to be
                       // repeated with each colour. For the grey status the result is "font-size:
                       // 12px; color: #808080;".
                       UpdateStatusText->setStyleSheet(QStringLiteral("font-size: 12px; color: ") +
                                                       vm->UpdateStatusColor().name() + QLatin1Char(';'));
                   });
    Bind::CommandTo(CheckForUpdatesNowButton, vm->CheckForUpdatesNowCommand());
    if (!vm->HasUpdateSource()) {
        // Nothing to check: the frequency means nothing either, and the button says why.
        UpdateCheckComboBox->setEnabled(false);
        // Without an update source the status message was set in the view model's constructor and
        // no check can replace it, so copying it into the tooltip once is enough.
        CheckForUpdatesNowButton->setToolTip(ToolTipText::Plain(vm->UpdateStatusMessage()));
    }
    Bind::CommandTo(ResetSkipPreDuplicateButton, vm->ResetSkipPreDuplicateCommand());
    ActionBar->SetOkCommand(vm->OkCommand());
    ActionBar->SetCancelCommand(vm->CancelCommand());
}
