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
// How a dialog plugs in (one registration, in ShellParts.cpp):
//  - Its overlay is an OverlayId with one row in the table of ShellHub.cpp: visibility flag,
//    host name, z-order, title property, first title and first focus. The window builds the host,
//    binds its visibility and title from that row, and the view model keeps flag and title.
//  - It adds one ShellPart to ShellParts::All(): its overlay, the commands it answers
//    (ShellCommandId with a handler run on the main view model) and AttachView, which puts its
//    view into the overlay's frame once when the window is built.
//  - Its view model shows and hides the overlay with MainWindowViewModel::SetOverlayVisible(id)
//    and titles it with SetOverlayTitle(id).
// A page is a ShellTab plus a row of the window's tab table (MainWindow.cpp); its view model is
// made by the main view model with the other pages.
// A second handler for one command, or an id out of range, throws std::logic_error when the view
// model is built; a command whose dialog has not registered yet keeps its enabled rule and does
// nothing. A new command is an id below, its name in ShellHub.cpp and its enabled rule in
// MainWindowViewModelCommands.cpp.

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

// One row per OverlayId, in the enum's order.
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

// "NewAccountCommand", ...; "ShowDisclaimerPanel" for the operation.
QString CommandName(ShellCommandId id);

using ShellCommandHandler = std::function<void(MainWindowViewModel &, const QVariant &)>;

// One page's or dialog's plug-in.
struct ShellPart
{
    OverlayId Overlay;
    std::vector<std::pair<ShellCommandId, ShellCommandHandler>> Commands;
    // Puts the view into the overlay's frame; run once by the window. May be empty.
    std::function<void(MainWindowViewModel &, DraggableOverlay &)> AttachView;
};

namespace ShellParts {
// Every registered part, in registration order.
const std::vector<ShellPart> &All();
} // namespace ShellParts
