#pragma once

#include <QString>
#include <QVariant>

#include <array>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

class DraggableOverlay;
class MainWindowViewModel;

// The ids through which pages and dialogs plug into the main window and its view model.
//
// A dialog plugs in with its ids below and one ShellPart in ShellParts.cpp, which holds:
//  - its overlay's row (OverlayEntry): visibility flag, host name, z-order, title property, first
//    title and first focus. The window builds the host and binds its visibility and title from
//    the row; the view model keeps flag and title;
//  - its commands (ShellCommand): name, enabled rule and the handler run on the main view model;
//  - AttachView, which puts its view into the overlay's frame once when the window is built.
// Its view model shows and hides the overlay with MainWindowViewModel::SetOverlayVisible(id) and
// titles it with SetOverlayTitle(id). The shell's own commands (file, language, tabs) are rows of
// MainWindowViewModelCommands.cpp. A page is a ShellTab plus a row of the window's tab table
// (MainWindow.cpp); its view model is made by the main view model with the other pages.
// Every OverlayId has one row and every ShellCommandId one command, else building the tables
// throws std::logic_error (the view model builds them when it is made).

// The tabs, in the order the tab bar shows them.
enum class ShellTab : int {
    Start,
    Transactions,
    Accounts,
    Templates,
    Evaluation,
    InOutEval,
};
inline constexpr int ShellTabCount = 6;

// Every overlay of the main window, in the order the window creates their hosts.
enum class OverlayId : int {
    NewFile,
    Account,
    Transaction,
    TransactionFilter,
    Template,
    Message,
    CarryForwardOptions,
    UnusedAccounts,
    CsvImport,
    ImportRules,
    Settings,
    About,
    DatabaseSettings,
    PasswordInput,
    Disclaimer,
};
inline constexpr std::size_t OverlayCount = 15;

struct OverlayEntry
{
    OverlayId Id;
    const char *Flag;          // the view model's visibility property
    const char *HostName;      // object name of the host widget; nullptr: none
    int ZIndex;                // higher hosts cover lower ones
    const char *TitleProperty; // the view model's title property; nullptr: the dialog titles itself
    const char *TitleKey;      // resource key of the first title; nullptr: empty
    const char *FirstFocus;    // object name of the element that takes the focus; nullptr: the first
};

// One row per OverlayId, in the enum's order, taken from the parts.
const std::array<OverlayEntry, OverlayCount> &OverlayEntries();
// Throws std::logic_error for an id out of range.
const OverlayEntry &EntryOf(OverlayId id);
// The overlay with the given flag, or nullptr.
const OverlayEntry *EntryOfFlag(const QString &flag);

// The commands of the main view model in their fixed order, then the operations that have a
// handler but no command of their own.
enum class ShellCommandId : int {
    ChangeLanguage,
    NewFile,
    NewAccount,
    EditAccount,
    DeleteAccount,
    MoveAccountUp,
    MoveAccountDown,
    CloseFile,
    CloseAndCarryForward,
    OpenFile,
    AddRecord,
    NewTransaction,
    EditTransaction,
    DeleteTransaction,
    FilterTransactions,
    AddTemplate,
    EditTemplate,
    DeleteTemplate,
    ShowSettings,
    ShowFileSettings,
    ShowImportRules,
    ShowAbout,
    ImportCsv,
    SwitchToNextTab,
    OpenRecentFile,
    RemoveRecentFile,
    // Operations without a command.
    ShowDisclaimerPanel,
};
inline constexpr int ShellCommandCount = 26; // the commands; the operations follow them
inline constexpr int ShellHandlerCount = 27;

using ShellCommandHandler = std::function<void(MainWindowViewModel &, const QVariant &)>;

// When a command can run; the operations without a command are Always. NotOpening: starts a
// session, so it waits while a file opens.
enum class CommandRule { Always, NotOpening, FileOpen, CanModify };

struct ShellCommand
{
    ShellCommandId Id;
    const char *Name; // "NewAccountCommand", ...; "ShowDisclaimerPanel" for the operation
    CommandRule Rule;
    ShellCommandHandler Handler;
};

// One page's or dialog's plug-in.
struct ShellPart
{
    OverlayEntry Overlay;
    std::vector<ShellCommand> Commands;
    // Puts the view into the overlay's frame; run once by the window. May be empty.
    std::function<void(MainWindowViewModel &, DraggableOverlay &)> AttachView;
};

namespace ShellParts {
// Every registered part, in registration order.
const std::vector<ShellPart> &All();
} // namespace ShellParts

// The shell's own commands (MainWindowViewModelCommands.cpp).
const std::vector<ShellCommand> &BuiltInCommands();

// Every command and operation by id, from the built-in ones and the parts; throws
// std::logic_error for an id out of range.
const ShellCommand &CommandEntryOf(ShellCommandId id);
// The command's name; "#n" for an id out of range.
QString CommandName(ShellCommandId id);
