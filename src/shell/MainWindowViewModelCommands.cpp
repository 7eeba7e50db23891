// The main view model's commands: the shell's own command rows, one Command per id with the
// enabled rule of its row, the handler registry by id, and the operations of the built-in commands.
#include <stdexcept>
#include <string>
#include <utility>

#include "dialogs/AppLanguage.h"
#include "shell/MainWindowViewModel.h"

namespace {

using Id = ShellCommandId;

// Turns an id into an index for the command or handler table. The caller passes the count, since
// the two tables have separate bounds; a value below 0 or equal to the count already throws,
// naming the number.
int CheckedIndex(ShellCommandId id, int count)
{
    const int index = static_cast<int>(id);
    if (index < 0 || index >= count)
        throw std::logic_error("shell command id out of range: " + std::to_string(index));
    return index;
}

} // namespace

// The table is built on the first call and shared from then on. Its handlers capture nothing and
// get the view model as an argument, so one table serves any instance.
const std::vector<ShellCommand> &BuiltInCommands()
{
    static const std::vector<ShellCommand> commands = {
        {Id::ChangeLanguage, "ChangeLanguageCommand", CommandRule::Always,
         [](MainWindowViewModel &vm, const QVariant &p) { vm.ChangeLanguage(p.toString()); }},
        {Id::CloseFile, "CloseFileCommand", CommandRule::FileOpen,
         [](MainWindowViewModel &vm, const QVariant &) { vm.CloseFile(); }},
        {Id::OpenFile, "OpenFileCommand", CommandRule::NotOpening,
         [](MainWindowViewModel &vm, const QVariant &) { vm.OpenFileDialogAsync(); }},
        // The tool bar's "new transaction" is the page's add-record.
        {Id::NewTransaction, "NewTransactionCommand", CommandRule::CanModify,
         [](MainWindowViewModel &vm, const QVariant &p) { vm.RunHandler(ShellCommandId::AddRecord, p); }},
        {Id::SwitchToNextTab, "SwitchToNextTabCommand", CommandRule::Always,
         [](MainWindowViewModel &vm, const QVariant &) { vm.SwitchToNextTab(); }},
        {Id::OpenRecentFile, "OpenRecentFileCommand", CommandRule::NotOpening,
         [](MainWindowViewModel &vm, const QVariant &p) { vm.OpenRecentFileByPathAsync(p.toString()); }},
        {Id::RemoveRecentFile, "RemoveRecentFileCommand", CommandRule::Always,
         [](MainWindowViewModel &vm, const QVariant &p) { vm.RemoveRecentFile(p.toString()); }},
    };
    return commands;
}

// Each command pairs the check of its rule with the property names whose change can alter the
// answer. For OpenFile that is !_isOpening with "IsOpening", which SetIsOpening raises at the
// start and end of an open.
void MainWindowViewModel::CreateCommands()
{
    const QStringList openNames = {QStringLiteral("IsFileOpen")};
    const QStringList modifyNames = {QStringLiteral("IsFileOpen"), QStringLiteral("IsWriteProtected"),
                                     QStringLiteral("CanModifyData")};
    for (int index = 0; index < ShellCommandCount; ++index) {
        const auto id = static_cast<ShellCommandId>(index);
        Command::CanExecuteFn canExecute;
        QStringList observed;
        // A new rule needs a case here: without one, canExecute stays an empty function and no
        // property is observed.
        switch (CommandEntryOf(id).Rule) {
        case CommandRule::Always:
            canExecute = [](const QVariant &) { return true; };
            break;
        case CommandRule::NotOpening:
            canExecute = [this](const QVariant &) { return !_isOpening; };
            observed = {QStringLiteral("IsOpening")};
            break;
        case CommandRule::FileOpen:
            canExecute = [this](const QVariant &) { return _isFileOpen; };
            observed = openNames;
            break;
        case CommandRule::CanModify:
            canExecute = [this](const QVariant &) { return CanModifyData(); };
            observed = modifyNames;
            break;
        }
        // The command keeps the id, not the handler, and RunHandler looks it up at each execution,
        // so commands may be created before their handlers are registered.
        auto *command = new Command([this, id](const QVariant &parameter) { RunHandler(id, parameter); },
                                    std::move(canExecute), this);
        // Commands under the Always rule have nothing to observe.
        if (!observed.isEmpty()) command->ObserveProperties(this, observed);
        _commands.at(static_cast<std::size_t>(id)) = command;
    }
}

// Run once per view model: a second run finds the slots filled, and SetCommandHandler throws. A
// row without a handler throws as well.
void MainWindowViewModel::RegisterHandlers()
{
    for (int index = 0; index < ShellHandlerCount; ++index) {
        const auto id = static_cast<ShellCommandId>(index);
        SetCommandHandler(id, CommandEntryOf(id).Handler);
    }
}

// Gives what CreateCommands stored, so that must have run first.
Command *MainWindowViewModel::CommandOf(ShellCommandId id) const
{
    return _commands.at(static_cast<std::size_t>(CheckedIndex(id, ShellCommandCount)));
}

QList<QPair<QString, Command *>> MainWindowViewModel::AllCommands() const
{
    QList<QPair<QString, Command *>> all;
    for (int index = 0; index < ShellCommandCount; ++index) {
        const auto id = static_cast<ShellCommandId>(index);
        all.append({CommandName(id), CommandOf(id)});
    }
    return all;
}

// Each slot is filled once. The checks come before the move, so a refused handler leaves the table
// as it was.
void MainWindowViewModel::SetCommandHandler(ShellCommandId id, ShellCommandHandler handler)
{
    ShellCommandHandler &slot =
        _commandHandlers.at(static_cast<std::size_t>(CheckedIndex(id, ShellHandlerCount)));
    if (!handler) throw std::logic_error("empty handler for " + CommandName(id).toStdString());
    if (slot) throw std::logic_error("second handler for " + CommandName(id).toStdString());
    slot = std::move(handler);
}

// Does not ask the command's enabled rule; a caller that comes here directly, as the
// NewTransaction row does for AddRecord, skips the check of the target id. An id in range without
// a handler is ignored, one out of range throws.
void MainWindowViewModel::RunHandler(ShellCommandId id, const QVariant &parameter)
{
    const ShellCommandHandler &handler =
        _commandHandlers.at(static_cast<std::size_t>(CheckedIndex(id, ShellHandlerCount)));
    if (handler) handler(*this, parameter);
}

void MainWindowViewModel::ChangeLanguage(const QString &languageCode)
{
    // Only the prefix counts, in lower case: "de-AT" gives "de" and is kept as "de-DE", while "fr"
    // or an empty code gives "en" and "en-US".
    const QString code =
        languageCode.startsWith(QLatin1String("de")) ? QStringLiteral("de") : QStringLiteral("en");
    // Switched before the property changes, so whoever reacts to SelectedLanguage finds the new
    // language in force.
    AppLanguage::SetLanguage(code);
    Set(_selectedLanguage, code == QLatin1String("de") ? QStringLiteral("de-DE") : QStringLiteral("en-US"),
        QStringLiteral("SelectedLanguage"));
}

// With a file open the cycle runs from Transactions to the last tab, without one it holds Start
// alone. An active modal blocks the switch.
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
    // The current tab may lie outside the cycle; the first tab is then chosen, without the flag or
    // the focus step below.
    if (position < 0) {
        SetSelectedTab(cycle.first());
        return;
    }
    // Set just around the selection, so code that runs inside SetSelectedTab can tell this switch
    // from others.
    _isSwitchingTabsViaCtrlTab = true;
    // The remainder wraps around: in a cycle of four, position 3 leads to (3 + 1) % 4 = 0. With
    // Start alone, (0 + 1) % 1 selects it again.
    SetSelectedTab(cycle.at((position + 1) % cycle.size()));
    _isSwitchingTabsViaCtrlTab = false;
    if (_window) _window->RestoreFocusToGrid(true);
}
