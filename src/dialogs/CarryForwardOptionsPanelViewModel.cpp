/*
 * Turns the user's answer into a stored result and a Completed signal; Create is the way to get an
 * instance, with its texts loaded from the resources.
 */
#include "dialogs/CarryForwardOptionsPanelViewModel.h"

#include "core/General.h"

CarryForwardOptionsPanelViewModel::CarryForwardOptionsPanelViewModel(QObject *parent) : ViewModelBase(parent)
{
    _continueCommand = Command::Create(
        this, [this] { OnContinue(); }, [this] { return _canContinue; });
    _cancelCommand = Command::Create(this, [this] { OnCancel(); });
}

CarryForwardOptionsPanelViewModel *CarryForwardOptionsPanelViewModel::Create(QObject *parent)
{
    auto *vm = new CarryForwardOptionsPanelViewModel(parent);
    vm->SetMessage(General::GetResource(QStringLiteral("CarryForward_OptionsMessage")));
    vm->SetAdditionalInfo(General::GetResource(QStringLiteral("CarryForward_OptionsInfo")));
    return vm;
}

void CarryForwardOptionsPanelViewModel::OnContinue()
{
    // Stored before the signal, so that a handler reading DialogResult already sees the final
    // answer.
    _dialogResult = true;
    emit Completed(true);
}

void CarryForwardOptionsPanelViewModel::OnCancel()
{
    // Resets the result too, in case an earlier Continue had set it.
    _dialogResult = false;
    emit Completed(false);
}
