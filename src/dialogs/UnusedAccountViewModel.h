#pragma once

#include <QColor>
#include <QString>

#include "database/Defs.h"
#include "mvvm/ViewModelBase.h"
#include "services/TemplateViewModel.h"

// One row of the unused-accounts dialog: an account and whether it is left out of the new file.
class UnusedAccountViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    explicit UnusedAccountViewModel(QObject *parent = nullptr) : ViewModelBase(parent) {}

    int AccountID = 0;
    QString AccountName = QStringLiteral("");
    QString AccountPath = QStringLiteral("");
    AccountTyp AccountType = AccountTyp::Invalid;
    // The stored path with its type root in the current language, as the pages show it.
    QString AccountDisplayPath() const { return TemplateViewModel::LocalizeAccountPath(AccountPath); }

    bool ExcludeFromNew() const { return _excludeFromNew; }
    void SetExcludeFromNew(bool value) { Set(_excludeFromNew, value, QStringLiteral("ExcludeFromNew")); }
    // This dialog's own colours, not the account views' type colours.
    QColor AccountColorBrush() const;

private:
    bool _excludeFromNew = false;
};
