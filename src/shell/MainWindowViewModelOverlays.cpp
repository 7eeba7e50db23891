// The main view model's overlays: visibility flags and titles by OverlayId, and the messages.
#include <stdexcept>
#include <utility>

#include "shell/MainWindowViewModel.h"
#include "shell/MessagePanelHost.h"

namespace {

// Turns a flag name into its table entry for the two string overloads below. EntryOfFlag returns
// null for a name it doesn't find, and that null becomes an exception here, so callers can use the
// returned reference without a check.
const OverlayEntry &KnownFlag(const QString &flagName)
{
    const OverlayEntry *entry = EntryOfFlag(flagName);
    if (!entry) throw std::invalid_argument("unknown overlay flag: " + flagName.toStdString());
    return *entry;
}

} // namespace

// The list is built once, on the first call, by the lambda that initialises the static. Later
// calls return the same object, so the reference stays valid, and the names keep the order of
// OverlayEntries().
const QStringList &MainWindowViewModel::OverlayFlagNames()
{
    static const QStringList names = [] {
        QStringList all;
        for (const OverlayEntry &entry : OverlayEntries())
            all << QString::fromLatin1(entry.Flag);
        return all;
    }();
    return names;
}

bool MainWindowViewModel::IsOverlayVisible(OverlayId id) const
{
    // The message overlay's flag belongs to the message host.
    if (id == OverlayId::Message) return _messagePanelHost->IsMessagePanelVisible();
    return _overlayVisible.at(Index(EntryOf(id).Id));
}

void MainWindowViewModel::SetOverlayVisible(OverlayId id, bool value)
{
    // The lookup comes before the message branch, so it runs for every id, including Message.
    const OverlayEntry &entry = EntryOf(id);
    // Reads and writes of the message flag both go through the host, so the two agree. The return
    // also keeps _overlayVisible and Set out of it.
    if (id == OverlayId::Message) return _messagePanelHost->SetIsMessagePanelVisible(value);
    // The table's flag name doubles as the property name handed to Set, so it must match the name
    // that bindings use.
    Set(_overlayVisible.at(Index(id)), value, QString::fromLatin1(entry.Flag));
}

void MainWindowViewModel::SetOverlayTitle(OverlayId id, const QString &title)
{
    const OverlayEntry &entry = EntryOf(id);
    QString &stored = _overlayTitles.at(Index(id));
    // An overlay without a title property still keeps its title, but there is no property name to
    // pass to Set, so the text is stored directly.
    if (!entry.TitleProperty) {
        stored = title;
        return;
    }
    Set(stored, title, QString::fromLatin1(entry.TitleProperty));
}

bool MainWindowViewModel::IsOverlayVisible(const QString &flagName) const
{
    return IsOverlayVisible(KnownFlag(flagName).Id);
}

// An unknown name throws in KnownFlag before any flag is touched; a known one takes the same path
// as the id overload.
void MainWindowViewModel::SetOverlayVisible(const QString &flagName, bool value)
{
    SetOverlayVisible(KnownFlag(flagName).Id, value);
}

// --- Messages ---

void MainWindowViewModel::ShowErrorMessage(const QString &message, const QString &title)
{
    // _messageHost takes precedence when it is set, and the panel host is the fallback. The
    // fallback is not tested for null, so it must exist whenever _messageHost does not.
    if (_messageHost)
        _messageHost->ShowErrorMessage(message, title);
    else
        _messagePanelHost->ShowErrorMessage(message, title);
}

void MainWindowViewModel::ShowInformationMessage(const QString &message, const QString &title)
{
    if (_messageHost)
        _messageHost->ShowInformationMessage(message, title);
    else
        _messagePanelHost->ShowInformationMessage(message, title);
}

void MainWindowViewModel::ShowWarningMessage(const QString &message, const QString &title)
{
    // Warnings go to the panel host even when _messageHost is set, unlike errors and information.
    _messagePanelHost->ShowWarningMessage(message, title);
}

// Title comes before message here, the reverse of ShowErrorMessage; both are QString, so the
// compiler won't catch a swap. Only one branch runs, so onCompleted is moved once.
void MainWindowViewModel::ShowErrorMessageWithCheckbox(const QString &title, const QString &message,
                                                       const QString &checkboxText,
                                                       std::function<void(bool)> onCompleted)
{
    if (_messageHost)
        _messageHost->ShowErrorMessageWithCheckbox(title, message, checkboxText, std::move(onCompleted));
    else
        _messagePanelHost->ShowErrorMessageWithCheckbox(title, message, checkboxText, std::move(onCompleted));
}

void MainWindowViewModel::ShowConfirmationMessage(const QString &title, const QString &message,
                                                  std::function<void(bool)> callback)
{
    _messagePanelHost->ShowConfirmationMessage(title, message, std::move(callback));
}

void MainWindowViewModel::ShowCautiousConfirmationMessage(const QString &title, const QString &message,
                                                          std::function<void(bool)> callback)
{
    // The trailing true is the sole difference from ShowConfirmationMessage.
    _messagePanelHost->ShowConfirmationMessage(title, message, std::move(callback), true);
}

void MainWindowViewModel::ShowConfirmationWithCheckbox(const QString &title, const QString &message,
                                                       const QString &checkboxText,
                                                       std::function<void(bool, bool)> callback,
                                                       const QString &okButtonText,
                                                       const QString &cancelButtonText)
{
    _messagePanelHost->ShowConfirmationWithCheckbox(title, message, checkboxText, std::move(callback),
                                                    okButtonText, cancelButtonText);
}

ProgressDialogHandles MainWindowViewModel::ShowProgressDialog(const QString &title, const QString &message)
{
    return _messagePanelHost->ShowProgressDialog(title, message);
}
