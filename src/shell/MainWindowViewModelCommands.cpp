// The main view model's commands: their enabled rules, the handler registry by id, and the
// operations of the built-in commands.
#include <stdexcept>
#include <string>
#include <utility>

#include "dialogs/AppLanguage.h"
#include "shell/MainWindowViewModel.h"

namespace {

// NotOpening: starts a session, so it waits while a file opens.
enum class Enabled { Always, NotOpening, FileOpen, CanModify };

struct CommandEntry
{
    ShellCommandId Id;
    Enabled Rule;
};

// One row per command, in ShellCommandId's order.
constexpr CommandEntry kCommands[ShellCommandCount] = {
    {ShellCommandId::ChangeLanguage, Enabled::Always},
    {ShellCommandId::NewFile, Enabled::NotOpening},
    {ShellCommandId::NewAccount, Enabled::CanModify},
    {ShellCommandId::EditAccount, Enabled::FileOpen},
    {ShellCommandId::DeleteAccount, Enabled::CanModify},
    {ShellCommandId::MoveAccountUp, Enabled::CanModify},
    {ShellCommandId::MoveAccountDown, Enabled::CanModify},
    {ShellCommandId::CloseFile, Enabled::FileOpen},
    {ShellCommandId::CloseAndCarryForward, Enabled::CanModify},
    {ShellCommandId::OpenFile, Enabled::NotOpening},
    {ShellCommandId::AddRecord, Enabled::CanModify},
    {ShellCommandId::NewTransaction, Enabled::CanModify},
    {ShellCommandId::EditTransaction, Enabled::FileOpen},
    {ShellCommandId::DeleteTransaction, Enabled::CanModify},
    {ShellCommandId::FilterTransactions, Enabled::FileOpen},
    {ShellCommandId::AddTemplate, Enabled::CanModify},
    {ShellCommandId::EditTemplate, Enabled::FileOpen},
    {ShellCommandId::DeleteTemplate, Enabled::CanModify},
    {ShellCommandId::ShowSettings, Enabled::Always},
    {ShellCommandId::ShowFileSettings, Enabled::FileOpen},
    {ShellCommandId::ShowImportRules, Enabled::FileOpen},
    {ShellCommandId::ShowAbout, Enabled::Always},
    {ShellCommandId::ImportCsv, Enabled::CanModify},
    {ShellCommandId::SwitchToNextTab, Enabled::Always},
    {ShellCommandId::OpenRecentFile, Enabled::NotOpening},
    {ShellCommandId::RemoveRecentFile, Enabled::Always},
};

constexpr bool InIdOrder()
{
    for (int i = 0; i < ShellCommandCount; ++i)
        if (static_cast<int>(kCommands[i].Id) != i) return false;
    return true;
}
static_assert(InIdOrder(), "one row per command, in ShellCommandId's order");

int CheckedIndex(ShellCommandId id, int count)
{
    const int index = static_cast<int>(id);
    if (index < 0 || index >= count)
        throw std::logic_error("shell command id out of range: " + std::to_string(index));
    return index;
}

} // namespace

void MainWindowViewModel::CreateCommands()
{
    const QStringList openNames = {QStringLiteral("IsFileOpen")};
    const QStringList modifyNames = {QStringLiteral("IsFileOpen"), QStringLiteral("IsWriteProtected"),
                                     QStringLiteral("CanModifyData")};
    for (const CommandEntry &entry : kCommands) {
        const ShellCommandId id = entry.Id;
        Command::CanExecuteFn canExecute;
        QStringList observed;
        switch (entry.Rule) {
        case Enabled::Always:
            canExecute = [](const QVariant &) { return true; };
            break;
        case Enabled::NotOpening:
            canExecute = [this](const QVariant &) { return !_isOpening; };
            observed = {QStringLiteral("IsOpening")};
            break;
        case Enabled::FileOpen:
            canExecute = [this](const QVariant &) { return _isFileOpen; };
            observed = openNames;
            break;
        case Enabled::CanModify:
            canExecute = [this](const QVariant &) { return CanModifyData(); };
            observed = modifyNames;
            break;
        }
        auto *command = new Command([this, id](const QVariant &parameter) { RunHandler(id, parameter); },
                                    std::move(canExecute), this);
        if (!observed.isEmpty()) command->ObserveProperties(this, observed);
        _commands.at(static_cast<std::size_t>(id)) = command;
    }
}

void MainWindowViewModel::RegisterBuiltInHandlers()
{
    using Id = ShellCommandId;
    SetCommandHandler(Id::ChangeLanguage,
                      [](MainWindowViewModel &vm, const QVariant &p) { vm.ChangeLanguage(p.toString()); });
    SetCommandHandler(Id::CloseFile, [](MainWindowViewModel &vm, const QVariant &) { vm.CloseFile(); });
    SetCommandHandler(Id::OpenFile,
                      [](MainWindowViewModel &vm, const QVariant &) { vm.OpenFileDialogAsync(); });
    // The tool bar's "new transaction" is the page's add-record.
    SetCommandHandler(Id::NewTransaction, [](MainWindowViewModel &vm, const QVariant &p) {
        vm.RunHandler(ShellCommandId::AddRecord, p);
    });
    SetCommandHandler(Id::SwitchToNextTab,
                      [](MainWindowViewModel &vm, const QVariant &) { vm.SwitchToNextTab(); });
    SetCommandHandler(Id::OpenRecentFile, [](MainWindowViewModel &vm, const QVariant &p) {
        vm.OpenRecentFileByPathAsync(p.toString());
    });
    SetCommandHandler(Id::RemoveRecentFile,
                      [](MainWindowViewModel &vm, const QVariant &p) { vm.RemoveRecentFile(p.toString()); });
}

Command *MainWindowViewModel::CommandOf(ShellCommandId id) const
{
    return _commands.at(static_cast<std::size_t>(CheckedIndex(id, ShellCommandCount)));
}

QList<QPair<QString, Command *>> MainWindowViewModel::AllCommands() const
{
    QList<QPair<QString, Command *>> all;
    for (const CommandEntry &entry : kCommands)
        all.append({CommandName(entry.Id), CommandOf(entry.Id)});
    return all;
}

void MainWindowViewModel::SetCommandHandler(ShellCommandId id, ShellCommandHandler handler)
{
    ShellCommandHandler &slot =
        _commandHandlers.at(static_cast<std::size_t>(CheckedIndex(id, ShellHandlerCount)));
    if (!handler) throw std::logic_error("empty handler for " + CommandName(id).toStdString());
    if (slot) throw std::logic_error("second handler for " + CommandName(id).toStdString());
    slot = std::move(handler);
}

void MainWindowViewModel::RunHandler(ShellCommandId id, const QVariant &parameter)
{
    const ShellCommandHandler &handler =
        _commandHandlers.at(static_cast<std::size_t>(CheckedIndex(id, ShellHandlerCount)));
    if (handler) handler(*this, parameter);
}

void MainWindowViewModel::ChangeLanguage(const QString &languageCode)
{
    const QString code =
        languageCode.startsWith(QLatin1String("de")) ? QStringLiteral("de") : QStringLiteral("en");
    AppLanguage::SetLanguage(code);
    Set(_selectedLanguage, code == QLatin1String("de") ? QStringLiteral("de-DE") : QStringLiteral("en-US"),
        QStringLiteral("SelectedLanguage"));
}

void MainWindowViewModel::SwitchToNextTab()
{
    if (_window && _window->IsAnyModalActive()) return;
    QList<ShellTab> cycle;
    if (_isFileOpen) {
        for (int i = static_cast<int>(ShellTab::Transactions); i < ShellTabCount; ++i)
            cycle.append(static_cast<ShellTab>(i));
    } else {
        cycle.append(ShellTab::Start);
    }
    const qsizetype position = cycle.indexOf(SelectedTab());
    if (position < 0) {
        SetSelectedTab(cycle.first());
        return;
    }
    _isSwitchingTabsViaCtrlTab = true;
    SetSelectedTab(cycle.at((position + 1) % cycle.size()));
    _isSwitchingTabsViaCtrlTab = false;
    if (_window) _window->RestoreFocusToGrid(true);
}
