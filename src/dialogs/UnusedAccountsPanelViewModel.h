#pragma once

#include <QList>
#include <QString>

#include "database/UnusedAccount.h"
#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

class UnusedAccountViewModel;

// Second step of the year-end close: the accounts nobody used, each with a tick that leaves it
// out of the new file. The dialog edits its own rows; UpdateUnusedAccounts writes them back.
class UnusedAccountsPanelViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    static UnusedAccountsPanelViewModel *Create(const QList<UnusedAccount> &unusedAccounts,
                                                QObject *parent = nullptr);

    Command *ContinueCommand() const { return _continueCommand; }
    Command *CancelCommand() const { return _cancelCommand; }
    Command *SelectAllCommand() const { return _selectAllCommand; }
    Command *UnselectAllCommand() const { return _unselectAllCommand; }
    const QList<UnusedAccountViewModel *> &UnusedAccounts() const { return _unusedAccounts; }
    QString MessageLine1() const { return _messageLine1; }
    QString MessageLine2() const { return _messageLine2; }
    bool CanContinue() const { return _canContinue; }
    bool DialogResult() const { return _dialogResult; }

    void SelectAll();
    void UnselectAll();
    void OnContinue();
    void OnCancel();
    // Copies each row's tick into the entry of the same position (up to the shorter length).
    void UpdateUnusedAccounts(QList<UnusedAccount> &unusedAccounts) const;

signals:
    void Completed(bool result);

private:
    explicit UnusedAccountsPanelViewModel(QObject *parent);

    Command *_continueCommand;
    Command *_cancelCommand;
    Command *_selectAllCommand;
    Command *_unselectAllCommand;
    QList<UnusedAccountViewModel *> _unusedAccounts;
    QString _messageLine1 = QStringLiteral("");
    QString _messageLine2 = QStringLiteral("");
    bool _canContinue = true;
    bool _dialogResult = false;
};
