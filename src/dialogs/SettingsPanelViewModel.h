#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

// One entry of the language or update-frequency list: what is shown and what is stored.
struct SettingsOption
{
    QString DisplayName = QStringLiteral("");
    QString Code = QStringLiteral("");
};
using LanguageOption = SettingsOption;
using UpdateCheckOption = SettingsOption;

// The application settings dialog: language, reopening the last file, the remembered answer of
// the CSV import's pre-existing-lines question and the update check. Nothing is stored before
// OK, except the reset of the CSV answer, which takes effect at once.
class SettingsPanelViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    explicit SettingsPanelViewModel(QObject *parent = nullptr);

    Command *OkCommand() const { return _okCommand; }
    Command *CancelCommand() const { return _cancelCommand; }
    Command *CheckForUpdatesNowCommand() const { return _checkForUpdatesNowCommand; }
    Command *ResetSkipPreDuplicateCommand() const { return _resetSkipPreDuplicateCommand; }

    const QList<LanguageOption> &LanguageOptions() const { return _languageOptions; }
    const QList<UpdateCheckOption> &UpdateCheckOptions() const { return _updateCheckOptions; }
    int SelectedLanguageIndex() const { return _selectedLanguageIndex; }
    void SetSelectedLanguageIndex(int value);
    LanguageOption SelectedLanguageOption() const { return _languageOptions.value(_selectedLanguageIndex); }
    int SelectedUpdateCheckIndex() const { return _selectedUpdateCheckIndex; }
    void SetSelectedUpdateCheckIndex(int value);
    UpdateCheckOption SelectedUpdateCheckOption() const
    {
        return _updateCheckOptions.value(_selectedUpdateCheckIndex);
    }
    bool AutoOpenLastFile() const { return _autoOpenLastFile; }
    void SetAutoOpenLastFile(bool value)
    {
        Set(_autoOpenLastFile, value, QStringLiteral("AutoOpenLastFile"));
    }
    bool SkipPreDuplicateLines() const { return _skipPreDuplicateLines; }
    void SetSkipPreDuplicateLines(bool value)
    {
        Set(_skipPreDuplicateLines, value, QStringLiteral("SkipPreDuplicateLines"));
    }
    bool CanResetSkipPreDuplicate() const { return _canResetSkipPreDuplicate; }
    bool CanCheckForUpdates() const { return _canCheckForUpdates; }
    QString UpdateStatusMessage() const { return _updateStatusMessage; }
    QColor UpdateStatusColor() const { return _updateStatusColor; }
    bool ShowUpdateCheckOption() const { return _showUpdateCheckOption; }
    // False in a build without a release feed and without a local update folder: nothing to
    // check, so the check and its frequency are off and the status line says why.
    bool HasUpdateSource() const { return _hasUpdateSource; }
    bool CanExecuteOK() const { return true; }

    // "English", "Deutsch" or "Français" for a two-letter language code ("English" for any other).
    static QString LanguageDisplayName(const QString &twoLetterCode);

    void OnOk();
    void OnCancel();
    void OnResetSkipPreDuplicate();
    void OnCheckForUpdatesNow();

signals:
    void Completed(bool result);

private:
    void SetCanCheckForUpdates(bool value);
    void SetUpdateStatus(const QString &message, const QColor &color);

    Command *_okCommand;
    Command *_cancelCommand;
    Command *_checkForUpdatesNowCommand;
    Command *_resetSkipPreDuplicateCommand;
    QList<LanguageOption> _languageOptions;
    QList<UpdateCheckOption> _updateCheckOptions;
    int _selectedLanguageIndex = 0;
    int _selectedUpdateCheckIndex = 1;
    bool _autoOpenLastFile = false;
    bool _skipPreDuplicateLines = false;
    bool _canResetSkipPreDuplicate = false;
    bool _canCheckForUpdates = true;
    QString _updateStatusMessage = QStringLiteral("");
    QColor _updateStatusColor = QColor(0x80, 0x80, 0x80);
    bool _showUpdateCheckOption = true;
    bool _hasUpdateSource = true;
};
