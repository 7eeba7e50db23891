#pragma once

#include <QString>

#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

// First step of the year-end close: what goes into the new file besides the accounts. It only
// collects the choices; the shell runs the close.
class CarryForwardOptionsPanelViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    static CarryForwardOptionsPanelViewModel *Create(QObject *parent = nullptr);

    Command *ContinueCommand() const { return _continueCommand; }
    Command *CancelCommand() const { return _cancelCommand; }
    QString Message() const { return _message; }
    void SetMessage(const QString &value) { Set(_message, value, QStringLiteral("Message")); }
    QString AdditionalInfo() const { return _additionalInfo; }
    void SetAdditionalInfo(const QString &value)
    {
        Set(_additionalInfo, value, QStringLiteral("AdditionalInfo"));
    }
    bool IncludeTemplates() const { return _includeTemplates; }
    void SetIncludeTemplates(bool value)
    {
        Set(_includeTemplates, value, QStringLiteral("IncludeTemplates"));
    }
    // Unticked, the new file starts without the user name and comment (the currency stays).
    bool IncludeGeneralData() const { return _includeGeneralData; }
    void SetIncludeGeneralData(bool value)
    {
        Set(_includeGeneralData, value, QStringLiteral("IncludeGeneralData"));
    }
    bool IncludeImportRules() const { return _includeImportRules; }
    void SetIncludeImportRules(bool value)
    {
        Set(_includeImportRules, value, QStringLiteral("IncludeImportRules"));
    }
    bool CanContinue() const { return _canContinue; }
    bool DialogResult() const { return _dialogResult; }

    void OnContinue();
    void OnCancel();

signals:
    void Completed(bool result);

private:
    explicit CarryForwardOptionsPanelViewModel(QObject *parent);

    Command *_continueCommand;
    Command *_cancelCommand;
    QString _message = QStringLiteral("");
    QString _additionalInfo = QStringLiteral("");
    bool _includeTemplates = true;
    bool _includeGeneralData = true;
    bool _includeImportRules = true;
    bool _canContinue = true;
    bool _dialogResult = false;
};
