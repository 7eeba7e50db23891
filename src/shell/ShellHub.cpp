#include "shell/ShellHub.h"

#include <stdexcept>

namespace {

using Id = OverlayId;

// Flag, host name, z-order, title property, first title, first focus.
constexpr std::array<OverlayEntry, OverlayCount> kOverlays = {{
    {Id::NewFile, "IsNewFileWizardVisible", "NewFileOverlay", 1000, "NewFileDialogTitle", "New_File",
     "FolderPathTextBox"},
    {Id::Account, "IsAccountPanelVisible", "AccountOverlay", 1300, "AccountDialogTitle", "NewAccount",
     "AccountNameTextBox"},
    {Id::Transaction, "IsTransactionPanelVisible", "TransactionOverlay", 1100, "TransactionDialogTitle",
     "NewTransaction", "TransactionAmountTextBox"},
    {Id::TransactionFilter, "IsTransactionFilterPanelVisible", "TransactionFilterOverlay", 1000,
     "TransactionFilterDialogTitle", nullptr, "FilterUseDateMinCheckBox"},
    {Id::Template, "IsTemplatePanelVisible", "TemplateOverlay", 1200, "TemplateDialogTitle", "NewTemplate",
     "TemplateNameTextBox"},
    {Id::Message, "IsMessagePanelVisible", nullptr, 2000, nullptr, nullptr, nullptr},
    {Id::CarryForwardOptions, "IsCarryForwardOptionsPanelVisible", nullptr, 1001,
     "CarryForwardOptionsDialogTitle", nullptr, nullptr},
    {Id::UnusedAccounts, "IsUnusedAccountsPanelVisible", nullptr, 1001, "UnusedAccountsDialogTitle", nullptr,
     nullptr},
    {Id::CsvImport, "IsCsvImportPanelVisible", "CsvImportOverlay", 1000, "CsvImportDialogTitle",
     "ImportCsvDialogTitle", "ImportCsvFilePathTextBox"},
    {Id::ImportRules, "IsImportRulesPanelVisible", "ImportRulesOverlay", 1002, "ImportRulesDialogTitle",
     "ImportRulesDialogTitle", nullptr},
    {Id::Settings, "IsSettingsPanelVisible", "SettingsOverlay", 1002, "SettingsDialogTitle", "Settings",
     nullptr},
    {Id::About, "IsAboutPanelVisible", "AboutOverlay", 1002, "AboutDialogTitle", "AboutDialogTitle", nullptr},
    {Id::DatabaseSettings, "IsDatabaseSettingsPanelVisible", "DatabaseSettingsOverlay", 1002,
     "DatabaseSettingsDialogTitle", "DatabaseFileProperties", nullptr},
    // The password prompt titles its own frame.
    {Id::PasswordInput, "IsPasswordInputPanelVisible", "PasswordInputOverlay", 1003, nullptr, nullptr,
     "PasswordInputBox"},
    {Id::Disclaimer, "IsDisclaimerPanelVisible", "DisclaimerOverlay", 2500, "DisclaimerDialogTitle",
     "DisclaimerTitle", nullptr},
}};

constexpr bool InEnumOrder()
{
    for (std::size_t i = 0; i < OverlayCount; ++i)
        if (static_cast<std::size_t>(kOverlays[i].Id) != i) return false;
    return true;
}
static_assert(InEnumOrder(), "one row per OverlayId, in the enum's order");
static_assert(static_cast<std::size_t>(OverlayId::Disclaimer) + 1 == OverlayCount, "OverlayCount is stale");
static_assert(static_cast<int>(ShellCommandId::RemoveRecentFile) + 1 == ShellCommandCount,
              "ShellCommandCount is stale");
static_assert(static_cast<int>(ShellCommandId::ShowDisclaimerPanel) + 1 == ShellHandlerCount,
              "ShellHandlerCount is stale");

const char *const kCommandNames[ShellHandlerCount] = {
    "ChangeLanguageCommand",  "NewFileCommand",           "NewAccountCommand",
    "EditAccountCommand",     "DeleteAccountCommand",     "MoveAccountUpCommand",
    "MoveAccountDownCommand", "CloseFileCommand",         "CloseAndCarryForwardCommand",
    "OpenFileCommand",        "AddRecordCommand",         "NewTransactionCommand",
    "EditTransactionCommand", "DeleteTransactionCommand", "FilterTransactionsCommand",
    "AddTemplateCommand",     "EditTemplateCommand",      "DeleteTemplateCommand",
    "ShowSettingsCommand",    "ShowFileSettingsCommand",  "ShowImportRulesCommand",
    "ShowAboutCommand",       "ImportCsvCommand",         "SwitchToNextTabCommand",
    "OpenRecentFileCommand",  "RemoveRecentFileCommand",  "ShowDisclaimerPanel",
};

} // namespace

const std::array<OverlayEntry, OverlayCount> &OverlayEntries()
{
    return kOverlays;
}

const OverlayEntry &EntryOf(OverlayId id)
{
    const auto index = static_cast<std::size_t>(id);
    if (index >= OverlayCount) throw std::logic_error("overlay id out of range");
    return kOverlays[index];
}

const OverlayEntry *EntryOfFlag(const QString &flag)
{
    for (const OverlayEntry &entry : kOverlays)
        if (flag == QLatin1String(entry.Flag)) return &entry;
    return nullptr;
}

QString CommandName(ShellCommandId id)
{
    const int index = static_cast<int>(id);
    if (index < 0 || index >= ShellHandlerCount) return QStringLiteral("#") + QString::number(index);
    return QString::fromLatin1(kCommandNames[index]);
}
