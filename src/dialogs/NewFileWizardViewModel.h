/*
 * Holds the state of a five-step form and the contract for turning it into a file. Bound views
 * read the getters and write through the setters, while the commands expose moving, cancelling,
 * browsing and creating. A creation leaves this object as a CreationRequest, runs in the static
 * RunCreation and comes back as a CreationResult, so the worker needs no access to the view model.
 * Many of the properties are computed from a few stored fields, above all _currentStep and
 * _selectedTemplate.
 */
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <memory>

#include "mvvm/Command.h"
#include "mvvm/Subscriptions.h"
#include "mvvm/ViewModelBase.h"
#include "services/AccountTemplateService.h"

// Forward declarations are enough here because the header only holds pointers to these types; a
// source file that calls into them must include their headers.
class IStorageProvider;
class SQLiteDatabaseConnector;

// The five-step wizard that creates a data file: location, general settings, starter chart,
// password, summary. The file is made on a worker thread; the open connection of the new
// file is handed to the shell through FileCreated.
class NewFileWizardViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    using TemplateType = AccountTemplateService::TemplateType;
    using HostPathResolverFn = std::function<QString(const QString &)>;

    // Divides the progress value, and has to agree with the hard-coded IsStep1 to IsStep5 and
    // ValidateStep1 to ValidateStep5: raising it alone would add a step that has no flag.
    static constexpr int TotalSteps = 5;
    // An inline static gives the whole program one shared object without a definition in a source
    // file. It is built during start-up, so the initialiser of another global should not rely on
    // it.
    static inline const QString DatabaseFileExtension = QStringLiteral(".quorvell");
    static inline const QString LegacyDatabaseFileExtension = QStringLiteral(".vesk");

    explicit NewFileWizardViewModel(IStorageProvider *storageProvider, QObject *parent = nullptr);
    // Takes the Flatpak flag and the path resolver from the caller, so the sandboxed behaviour can
    // be selected without running inside a sandbox.
    NewFileWizardViewModel(IStorageProvider *storageProvider, bool isFlatpak,
                           HostPathResolverFn hostPathResolver, QObject *parent = nullptr);
    ~NewFileWizardViewModel() override;

    // Stored properties.
    int CurrentStep() const { return _currentStep; }
    // The step flags and ProgressWidth are computed from this value and have no storage of their
    // own, so a view bound to them needs a change notice for each when the step moves.
    void SetCurrentStep(int value);
    QString FolderPath() const { return _folderPath; }
    void SetFolderPath(const QString &value);
    QString FolderPathText() const { return _folderPathText; }
    void SetFolderPathText(const QString &value);
    QString FileName() const { return _fileName; }
    void SetFileName(const QString &value);
    QString Username() const { return _username; }
    void SetUsername(const QString &value);
    QString Comment() const { return _comment; }
    void SetComment(const QString &value);
    int Year() const { return _year; }
    void SetYear(int value);
    bool YearConstraint() const { return _yearConstraint; }
    void SetYearConstraint(bool value);
    QString Currency() const { return _currency; }
    void SetCurrency(const QString &value);
    TemplateType SelectedTemplate() const { return _selectedTemplate; }
    void SetSelectedTemplate(TemplateType value);
    QString Password() const { return _password; }
    void SetPassword(const QString &value);
    QString ConfirmPassword() const { return _confirmPassword; }
    void SetConfirmPassword(const QString &value);
    bool SkipPassword() const { return _skipPassword; }
    void SetSkipPassword(bool value);
    QString ValidationMessage() const { return _validationMessage; }
    bool CanGoNext() const { return _canGoNext; }
    bool CanGoBack() const { return _canGoBack; }
    bool IsCreating() const { return _isCreating; }

    // Computed properties.
    bool IsStep1() const { return _currentStep == 1; }
    bool IsStep2() const { return _currentStep == 2; }
    bool IsStep3() const { return _currentStep == 3; }
    bool IsStep4() const { return _currentStep == 4; }
    bool IsStep5() const { return _currentStep == 5; }
    QString StepIndicatorText() const;
    // A percentage, not a pixel width. The cast forces floating-point division: step 2 gives 2 /
    // 5.0 * 100 = 40, where integer division would give 0. The first step already shows 20 and the
    // last one 100.
    double ProgressWidth() const { return _currentStep / double(TotalSteps) * 100.0; }
    // Follows the Flatpak flag alone, so it does not change with the current step or the chosen
    // folder.
    bool IsFolderPathReadOnly() const { return _isFlatpak; }
    bool IsTemplateBlank() const { return _selectedTemplate == TemplateType::Blank; }
    // The three template flags are views of the single _selectedTemplate, so at most one of them
    // reads true at a time. A bound view needs notices for the flag being left as well as the one
    // being entered.
    void SetIsTemplateBlank(bool value);
    bool IsTemplateBasic() const { return _selectedTemplate == TemplateType::Basic; }
    void SetIsTemplateBasic(bool value);
    bool IsTemplateAdvanced() const { return _selectedTemplate == TemplateType::Advanced; }
    void SetIsTemplateAdvanced(bool value);
    QString TemplateBlankName() const;
    QString TemplateBlankDescription() const;
    QString TemplateBasicName() const;
    QString TemplateBasicDescription() const;
    QString TemplateAdvancedName() const;
    QString TemplateAdvancedDescription() const;
    // The inverse of SkipPassword, computed on each read; a change of _skipPassword has to be
    // announced under this name too for bound password boxes to follow.
    bool PasswordFieldsEnabled() const { return !_skipPassword; }
    QString SummaryFilePath() const;
    QString SummaryFilePathDisplay() const;
    QString SummaryUsername() const;
    // QString::number ignores the locale, so a year such as 2024 appears as "2024" and never with
    // a group separator.
    QString SummaryYear() const { return QString::number(_year); }
    QString SummaryYearConstraint() const;
    QString SummaryCurrency() const;
    QString SummaryTemplate() const;
    QString SummaryPassword() const;

    Command *BackCommand() const { return _backCommand; }
    Command *NextCommand() const { return _nextCommand; }
    Command *CancelCommand() const { return _cancelCommand; }
    Command *CreateCommand() const { return _createCommand; }
    Command *BrowseFolderCommand() const { return _browseFolderCommand; }

    void Reset();
    void Dispose();

    void GoBack();
    void GoNext();
    void Cancel();
    void UpdateNavigationState();
    bool ValidateCurrentStep();
    bool ValidateStep1();
    bool ValidateStep2();
    bool ValidateStep3();
    bool ValidateStep4();
    bool ValidateStep5();
    void BrowseFolder();
    void CreateFile();
    void UpdateLocalizationDependentProperties();

    static QString NormalizeDatabaseFilePath(const QString &path);
    // The platform's path join: an empty folder gives the name, a rooted name replaces the folder.
    static QString JoinPath(const QString &folder, const QString &name);
    void UpdateFolderPathText();
    QString GetFolderPathDisplayText(const QString &path) const;
    QString GetSummaryFilePathDisplay(const QString &folderPath, const QString &fileName) const;
    static QString GetLastPathSegment(const QString &path);

    // The values a creation works with, taken on the UI thread when it starts.
    struct CreationRequest
    {
        QString FilePath;
        QString Password; // null: no password
        QString Username, Comment, Currency;
        int Year = 0;
        bool YearConstraint = true;
        TemplateType Template = TemplateType::Basic;
        // Held by value like the rest of the request. RunCreation is static and has no view model
        // to ask, so what it needs to know about the user's choices must be copied in here
        // beforehand.
        QString LanguageCode;
    };
    struct CreationResult
    {
        // Shared ownership lets the connection travel from the worker through the signal to its
        // receivers; it stays alive as long as one of them keeps a copy.
        std::shared_ptr<SQLiteDatabaseConnector> Connector;
        std::exception_ptr Error; // set on failure; its text is made on the UI thread
        // Belongs on the UI thread, after the result has come back, because that is where the text
        // for Error is made.
        QString ErrorMessage() const;
    };
    // Runs on the worker: creates the file, writes the general row, applies the chart. On any
    // failure the new file's connection is closed and the reason returned.
    static CreationResult RunCreation(const CreationRequest &request);

signals:
    // Raised on the UI thread after the new file was created completely.
    void FileCreated(std::shared_ptr<SQLiteDatabaseConnector> connector, const QString &filePath);
    void Cancelled();
    // A creation failed; the shell shows it in the message overlay.
    void ErrorOccurred(const QString &message, const QString &title);

private:
    // These four values can be read publicly but set only from inside the class, so a view can
    // show them and not overrule them.
    void SetValidationMessage(const QString &value);
    void SetCanGoNext(bool value);
    void SetCanGoBack(bool value);
    void SetIsCreating(bool value);
    QString DefaultCurrency() const;

    // A plain pointer that does not notice deletion: the provider must stay alive for as long as
    // this object may use it.
    IStorageProvider *_storageProvider;
    bool _isFlatpak;
    HostPathResolverFn _hostPathResolver;
    Subscriptions _disposables;

    // Counts from 1, in line with IsStep1 and the progress formula; 0 would match no step.
    int _currentStep = 1;
    QString _folderPath = QStringLiteral("");
    QString _folderPathText = QStringLiteral("");
    QString _fileName = QStringLiteral("");
    QString _username = QStringLiteral("");
    QString _comment = QStringLiteral("");
    int _year = 0;
    bool _yearConstraint = true;
    QString _currency = QStringLiteral("");
    TemplateType _selectedTemplate = TemplateType::Basic;
    QString _password = QStringLiteral("");
    QString _confirmPassword = QStringLiteral("");
    bool _skipPassword = false;
    QString _validationMessage = QStringLiteral("");
    bool _canGoNext = false;
    bool _canGoBack = false;
    bool _isCreating = false;

    // These pointers have no initialiser, so each constructor path must assign all five before a
    // getter hands one to a view.
    Command *_backCommand;
    Command *_nextCommand;
    Command *_cancelCommand;
    Command *_createCommand;
    Command *_browseFolderCommand;
};
