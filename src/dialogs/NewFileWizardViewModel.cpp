/*
 * Keeps the wizard's entries, decides which step may be left and creates the database file at the
 * end. A setter stores its value, checks the current step again where the value matters for that,
 * and raises the properties derived from it. The check produces the validation message and
 * CanGoNext, on which the Next command depends. CreateFile copies the entries into a request, runs
 * it as a background job and reports the outcome by signal. While the job runs, _isCreating blocks
 * Back and a second creation.
 */
#include "dialogs/NewFileWizardViewModel.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QLocale>

#include <exception>

#include "core/BackgroundJob.h"
#include "core/CompositeFormatter.h"
#include "core/DocumentPortalPathResolver.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/LocalizedExceptions.h"
#include "core/MessageBus.h"
#include "core/PlatformExceptions.h"
#include "core/Res.h"
#include "core/UiContinuation.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/IStorageProvider.h"

namespace {

// Null, empty and whitespace-only text all count as blank.
bool IsBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

// Decides by the FLATPAK_ID variable whether the program runs in a Flatpak sandbox; its presence
// is enough, its content is not read. The empty resolver is passed on as it is.
NewFileWizardViewModel::NewFileWizardViewModel(IStorageProvider *storageProvider, QObject *parent)
    : NewFileWizardViewModel(storageProvider, qEnvironmentVariableIsSet("FLATPAK_ID"), HostPathResolverFn(),
                             parent)
{
}

// Takes the sandbox flag and the path resolver from the caller, so the display of paths can be
// controlled without changing the environment. The storage provider may be null; BrowseFolder then
// does nothing.
NewFileWizardViewModel::NewFileWizardViewModel(IStorageProvider *storageProvider, bool isFlatpak,
                                               HostPathResolverFn hostPathResolver, QObject *parent)
    : ViewModelBase(parent), _storageProvider(storageProvider), _isFlatpak(isFlatpak),
      _hostPathResolver(std::move(hostPathResolver))
{
    _year = QDate::currentDate().year();
    _yearConstraint = true;
    _currency = DefaultCurrency();

    // The condition reads a field, and ObserveProperties names the property that announces changes
    // of that field. The two must be kept in step, or the command's state would go stale.
    _backCommand = new Command([this](const QVariant &) { GoBack(); },
                               [this](const QVariant &) { return _canGoBack; }, this);
    _backCommand->ObserveProperties(this, {QStringLiteral("CanGoBack")});
    _nextCommand = new Command([this](const QVariant &) { GoNext(); },
                               [this](const QVariant &) { return _canGoNext; }, this);
    _nextCommand->ObserveProperties(this, {QStringLiteral("CanGoNext")});
    _cancelCommand = Command::Create(this, [this] { Cancel(); });
    // Creation needs the last step and no job in progress. The condition has two inputs, so two
    // properties are observed.
    _createCommand = new Command([this](const QVariant &) { CreateFile(); },
                                 [this](const QVariant &) { return IsStep5() && !_isCreating; }, this);
    _createCommand->ObserveProperties(this, {QStringLiteral("CurrentStep"), QStringLiteral("IsCreating")});
    _browseFolderCommand = Command::Create(this, [this] { BrowseFolder(); });

    _disposables.Add(MessageBus::Current().Listen<CultureChangedEvent>(
        this, [this] { UpdateLocalizationDependentProperties(); }));

    // Gives the derived state its first values: the displayed folder, the message for the empty
    // first step, and the Back and Next flags.
    UpdateFolderPathText();
    ValidateCurrentStep();
    UpdateNavigationState();
}

NewFileWizardViewModel::~NewFileWizardViewModel()
{
    Dispose();
}

// Ends the subscription to language changes. The destructor calls it too.
void NewFileWizardViewModel::Dispose()
{
    _disposables.Dispose();
}

// Takes the part of the locale name before the underscore: "de_AT" gives "de" and so "€", while
// "en_US" gives "$".
QString NewFileWizardViewModel::DefaultCurrency() const
{
    const QString language = QLocale().name().section(QLatin1Char('_'), 0, 0);
    return language == QLatin1String("de") ? QStringLiteral("€") : QStringLiteral("$");
}

// --- Stored properties ---

void NewFileWizardViewModel::SetCurrentStep(int value)
{
    // The derived step properties are raised only if the number really changed. This setter does
    // not validate; GoNext and GoBack do that once the new step is set.
    if (Set(_currentStep, value, QStringLiteral("CurrentStep")))
        Raise({QStringLiteral("IsStep1"), QStringLiteral("IsStep2"), QStringLiteral("IsStep3"),
               QStringLiteral("IsStep4"), QStringLiteral("IsStep5"), QStringLiteral("StepIndicatorText"),
               QStringLiteral("ProgressWidth")});
    UpdateNavigationState();
}

// The path is stored first because the displayed text and the validation are both computed from
// it. This is the real path; FolderPathText may be a different, readable form of it.
void NewFileWizardViewModel::SetFolderPath(const QString &value)
{
    Set(_folderPath, value, QStringLiteral("FolderPath"));
    UpdateFolderPathText();
    ValidateCurrentStep();
    Raise({QStringLiteral("SummaryFilePath"), QStringLiteral("SummaryFilePathDisplay")});
}

void NewFileWizardViewModel::SetFolderPathText(const QString &value)
{
    // In a read-only box the shown text can be a shortened form of the path. Writing it back would
    // replace the real folder with that form.
    if (IsFolderPathReadOnly()) return;
    SetFolderPath(value);
}

// Stored as typed, including outer spaces; they are trimmed where the path is built and where a
// leading dot is looked for.
void NewFileWizardViewModel::SetFileName(const QString &value)
{
    Set(_fileName, value, QStringLiteral("FileName"));
    ValidateCurrentStep();
    Raise({QStringLiteral("SummaryFilePath"), QStringLiteral("SummaryFilePathDisplay")});
}

// No validation here, since step 2 accepts any input; the same holds for the comment, year and
// currency.
void NewFileWizardViewModel::SetUsername(const QString &value)
{
    Set(_username, value, QStringLiteral("Username"));
    Raise(QStringLiteral("SummaryUsername"));
}

void NewFileWizardViewModel::SetComment(const QString &value)
{
    Set(_comment, value, QStringLiteral("Comment"));
}

void NewFileWizardViewModel::SetYear(int value)
{
    Set(_year, value, QStringLiteral("Year"));
    Raise(QStringLiteral("SummaryYear"));
}

void NewFileWizardViewModel::SetYearConstraint(bool value)
{
    Set(_yearConstraint, value, QStringLiteral("YearConstraint"));
    Raise(QStringLiteral("SummaryYearConstraint"));
}

void NewFileWizardViewModel::SetCurrency(const QString &value)
{
    Set(_currency, value, QStringLiteral("Currency"));
    Raise(QStringLiteral("SummaryCurrency"));
}

// The three radio properties depend on this one value, so all of them are raised: the button that
// loses the choice has to update as well.
void NewFileWizardViewModel::SetSelectedTemplate(TemplateType value)
{
    Set(_selectedTemplate, value, QStringLiteral("SelectedTemplate"));
    Raise({QStringLiteral("IsTemplateBlank"), QStringLiteral("IsTemplateBasic"),
           QStringLiteral("IsTemplateAdvanced"), QStringLiteral("SummaryTemplate")});
}

// Ignores false. When the choice moves from one radio button to another, the one switched off also
// reports its state, and that must not change the selection. The next two setters work the same
// way.
void NewFileWizardViewModel::SetIsTemplateBlank(bool value)
{
    if (value) SetSelectedTemplate(TemplateType::Blank);
}

void NewFileWizardViewModel::SetIsTemplateBasic(bool value)
{
    if (value) SetSelectedTemplate(TemplateType::Basic);
}

void NewFileWizardViewModel::SetIsTemplateAdvanced(bool value)
{
    if (value) SetSelectedTemplate(TemplateType::Advanced);
}

void NewFileWizardViewModel::SetPassword(const QString &value)
{
    Set(_password, value, QStringLiteral("Password"));
    ValidateCurrentStep();
    Raise(QStringLiteral("SummaryPassword"));
}

void NewFileWizardViewModel::SetConfirmPassword(const QString &value)
{
    Set(_confirmPassword, value, QStringLiteral("ConfirmPassword"));
    ValidateCurrentStep();
}

// A password already typed is kept when this is switched on. SummaryPassword and CreateFile test
// the flag first, so it has no effect until the box is cleared again.
void NewFileWizardViewModel::SetSkipPassword(bool value)
{
    Set(_skipPassword, value, QStringLiteral("SkipPassword"));
    ValidateCurrentStep();
    Raise({QStringLiteral("PasswordFieldsEnabled"), QStringLiteral("SummaryPassword")});
}

void NewFileWizardViewModel::SetValidationMessage(const QString &value)
{
    Set(_validationMessage, value, QStringLiteral("ValidationMessage"));
}

void NewFileWizardViewModel::SetCanGoNext(bool value)
{
    Set(_canGoNext, value, QStringLiteral("CanGoNext"));
}

void NewFileWizardViewModel::SetCanGoBack(bool value)
{
    Set(_canGoBack, value, QStringLiteral("CanGoBack"));
}

void NewFileWizardViewModel::SetIsCreating(bool value)
{
    Set(_isCreating, value, QStringLiteral("IsCreating"));
}

// --- Computed texts ---

QString NewFileWizardViewModel::StepIndicatorText() const
{
    const QString format = Res("Wizard_StepIndicator");
    // A translated text that cannot be filled in as a format is shown unformatted, so the
    // indicator is not left empty.
    return CompositeFormatter::TryFormat(format, {_currentStep, TotalSteps}).value_or(format);
}

// The template texts are looked up on each call and not stored, so after a language change it is
// enough to raise their properties.
QString NewFileWizardViewModel::TemplateBlankName() const
{
    return Res("Wizard_Template_Blank");
}
QString NewFileWizardViewModel::TemplateBlankDescription() const
{
    return Res("Wizard_Template_BlankDescription");
}
QString NewFileWizardViewModel::TemplateBasicName() const
{
    return Res("Wizard_Template_Basic");
}
QString NewFileWizardViewModel::TemplateBasicDescription() const
{
    return Res("Wizard_Template_BasicDescription");
}
QString NewFileWizardViewModel::TemplateAdvancedName() const
{
    return Res("Wizard_Template_Advanced");
}
QString NewFileWizardViewModel::TemplateAdvancedDescription() const
{
    return Res("Wizard_Template_AdvancedDescription");
}

// The path that step 1 checks and CreateFile uses. Folder "/home/me" and name " books " give
// "/home/me/books" plus the database extension.
QString NewFileWizardViewModel::SummaryFilePath() const
{
    return NormalizeDatabaseFilePath(JoinPath(_folderPath, _fileName.trimmed()));
}

// For the summary page only: in a sandbox the folder part may be shortened, so this text is not
// fit for opening the file.
QString NewFileWizardViewModel::SummaryFilePathDisplay() const
{
    return GetSummaryFilePathDisplay(_folderPath, _fileName.trimmed());
}

// The dash is only shown; the stored name stays blank and is written to the file that way.
QString NewFileWizardViewModel::SummaryUsername() const
{
    return IsBlank(_username) ? QStringLiteral("-") : _username;
}

QString NewFileWizardViewModel::SummaryYearConstraint() const
{
    return _yearConstraint ? Res("Wizard_Summary_Enabled") : Res("Wizard_Summary_Disabled");
}

QString NewFileWizardViewModel::SummaryCurrency() const
{
    return IsBlank(_currency) ? QStringLiteral("-") : _currency;
}

QString NewFileWizardViewModel::SummaryTemplate() const
{
    return AccountTemplateService::GetTemplateDisplayName(_selectedTemplate);
}

// Tests the same condition as CreateFile, so "Yes" appears exactly when a password will be passed
// on.
QString NewFileWizardViewModel::SummaryPassword() const
{
    return !_skipPassword && !_password.isEmpty() ? Res("Yes") : Res("No");
}

// --- Reset ---

void NewFileWizardViewModel::Reset()
{
    // Writes the fields directly instead of calling the setters, so no validation or notification
    // happens while old and new values are mixed. The properties are raised together afterwards.
    _currentStep = 1;
    _folderPath = QStringLiteral("");
    _fileName = QStringLiteral("");
    _username = QStringLiteral("");
    _comment = QStringLiteral("");
    _year = QDate::currentDate().year();
    _yearConstraint = true;
    _currency = DefaultCurrency();
    _selectedTemplate = TemplateType::Basic;
    _password = QStringLiteral("");
    _confirmPassword = QStringLiteral("");
    _skipPassword = false;
    _validationMessage = QStringLiteral("");
    _isCreating = false;
    // Derived from the folder, so it has to follow the line that empties _folderPath.
    _folderPathText = GetFolderPathDisplayText(_folderPath);
    // Since the setters are bypassed, this list is what tells the view about the new values. A
    // property added to the reset must be added here as well, or its old value would stay on
    // screen.
    Raise({QStringLiteral("CurrentStep"),
           QStringLiteral("IsStep1"),
           QStringLiteral("IsStep2"),
           QStringLiteral("IsStep3"),
           QStringLiteral("IsStep4"),
           QStringLiteral("IsStep5"),
           QStringLiteral("StepIndicatorText"),
           QStringLiteral("ProgressWidth"),
           QStringLiteral("FolderPath"),
           QStringLiteral("FolderPathText"),
           QStringLiteral("FileName"),
           QStringLiteral("Username"),
           QStringLiteral("Comment"),
           QStringLiteral("Year"),
           QStringLiteral("YearConstraint"),
           QStringLiteral("Currency"),
           QStringLiteral("SelectedTemplate"),
           QStringLiteral("IsTemplateBlank"),
           QStringLiteral("IsTemplateBasic"),
           QStringLiteral("IsTemplateAdvanced"),
           QStringLiteral("Password"),
           QStringLiteral("ConfirmPassword"),
           QStringLiteral("SkipPassword"),
           QStringLiteral("PasswordFieldsEnabled"),
           QStringLiteral("ValidationMessage"),
           QStringLiteral("IsCreating"),
           QStringLiteral("SummaryFilePath"),
           QStringLiteral("SummaryFilePathDisplay"),
           QStringLiteral("SummaryUsername"),
           QStringLiteral("SummaryYear"),
           QStringLiteral("SummaryYearConstraint"),
           QStringLiteral("SummaryCurrency"),
           QStringLiteral("SummaryTemplate"),
           QStringLiteral("SummaryPassword")});
    // With folder and name empty again, this sets the message that asks for both and turns
    // CanGoNext off.
    ValidateCurrentStep();
    UpdateNavigationState();
}

// --- Navigation and validation ---

void NewFileWizardViewModel::UpdateNavigationState()
{
    // Back is possible from step 2 onwards and not during a creation. It depends on two fields
    // that do not update it themselves, so this must be called after a change of either.
    SetCanGoBack(_currentStep > 1 && !_isCreating);
}

void NewFileWizardViewModel::GoNext()
{
    // The first check belongs to the step being left and can stop the move. The second belongs to
    // the new step and refreshes the message and CanGoNext: on arriving at step 4 with empty
    // password boxes, Next is disabled at once.
    if (_currentStep < TotalSteps && ValidateCurrentStep()) {
        SetCurrentStep(_currentStep + 1);
        ValidateCurrentStep();
    }
}

void NewFileWizardViewModel::GoBack()
{
    // The step being left need not be valid, so a password mismatch does not trap the user on step
    // 4. The check afterwards is for the step returned to.
    if (_currentStep > 1) {
        SetCurrentStep(_currentStep - 1);
        ValidateCurrentStep();
    }
}

void NewFileWizardViewModel::Cancel()
{
    emit Cancelled();
}

// Runs the check of the current step, which also sets the message, and then updates CanGoNext. The
// two results differ on step 5: the step is valid and true is returned, but CanGoNext is false
// because no step follows.
bool NewFileWizardViewModel::ValidateCurrentStep()
{
    bool result;
    switch (_currentStep) {
    case 1:
        result = ValidateStep1();
        break;
    case 2:
        result = ValidateStep2();
        break;
    case 3:
        result = ValidateStep3();
        break;
    case 4:
        result = ValidateStep4();
        break;
    case 5:
        result = ValidateStep5();
        break;
    default:
        result = false;
        break;
    }
    SetCanGoNext(result && _currentStep < TotalSteps);
    return result;
}

// The first rule that fails decides the message. The text rules come before the two that look at
// the disk. The last one tests the complete path with its extension, so "books" is refused if that
// database file exists. The extra test for a symbolic link catches a link whose target is missing,
// for which exists() is false.
bool NewFileWizardViewModel::ValidateStep1()
{
    const char *key = nullptr;
    if (IsBlank(_folderPath) && IsBlank(_fileName))
        key = "NewFile_EnterPathAndName";
    else if (IsBlank(_folderPath))
        key = "NewFile_EnterPath";
    else if (IsBlank(_fileName))
        key = "NewFile_EnterName";
    // The name names a file in the chosen folder: no sub-folder, no hidden file.
    else if (_fileName.contains(QLatin1Char('/')))
        key = "NewFile_NameHasSlash";
    else if (_fileName.trimmed().startsWith(QLatin1Char('.')))
        key = "NewFile_NameStartsWithDot";
    else if (!QFileInfo(_folderPath).isDir())
        key = "NewFile_PathDoesNotExist";
    else if (const QFileInfo target(SummaryFilePath()); target.exists() || target.isSymLink())
        key = "NewFile_FileExists";
    // Without a failed rule the message becomes empty, which removes an earlier one.
    SetValidationMessage(key ? Res(key) : QStringLiteral(""));
    return key == nullptr;
}

// There is nothing to check on this step, but the message must be cleared, or one from another
// step would remain. Steps 3 and 5 do the same.
bool NewFileWizardViewModel::ValidateStep2()
{
    SetValidationMessage(QStringLiteral(""));
    return true;
}

bool NewFileWizardViewModel::ValidateStep3()
{
    SetValidationMessage(QStringLiteral(""));
    return true;
}

bool NewFileWizardViewModel::ValidateStep4()
{
    // Unless the file is to stay unprotected, both boxes must hold the password.
    if (!_skipPassword && (_password.isEmpty() || _confirmPassword.isEmpty())) {
        SetValidationMessage(Res("PasswordRequired"));
        return false;
    }
    // Reached only with both boxes filled: "abc" and an empty box are reported as a missing
    // password, "abc" and "abd" as a mismatch. Nothing is trimmed, so spaces count.
    if (!_skipPassword && _password != _confirmPassword) {
        SetValidationMessage(Res("NewFile_PasswordMismatch"));
        return false;
    }
    SetValidationMessage(QStringLiteral(""));
    return true;
}

bool NewFileWizardViewModel::ValidateStep5()
{
    SetValidationMessage(QStringLiteral(""));
    return true;
}

// Raises the texts that are looked up by language when read. The validation message is stored
// already translated, so raising it would not be enough; validating again produces it in the new
// language.
void NewFileWizardViewModel::UpdateLocalizationDependentProperties()
{
    Raise({QStringLiteral("StepIndicatorText"), QStringLiteral("TemplateBlankName"),
           QStringLiteral("TemplateBlankDescription"), QStringLiteral("TemplateBasicName"),
           QStringLiteral("TemplateBasicDescription"), QStringLiteral("TemplateAdvancedName"),
           QStringLiteral("TemplateAdvancedDescription"), QStringLiteral("SummaryYearConstraint"),
           QStringLiteral("SummaryTemplate"), QStringLiteral("SummaryPassword")});
    ValidateCurrentStep();
}

// --- Paths ---

QString NewFileWizardViewModel::NormalizeDatabaseFilePath(const QString &path)
{
    // The extension is matched without regard to case, and a path that already has it keeps its
    // spelling.
    if (path.endsWith(DatabaseFileExtension, Qt::CaseInsensitive)) return path;
    // The old extension is cut off by its length and replaced, so the new one is not added after
    // it.
    if (path.endsWith(LegacyDatabaseFileExtension, Qt::CaseInsensitive))
        return path.left(path.size() - LegacyDatabaseFileExtension.size()) + DatabaseFileExtension;
    return path + DatabaseFileExtension;
}

// Puts exactly one slash between the parts when the folder has at most one at its end: "/a" and
// "/a/" with "b" both give "/a/b". A name that starts with a slash is returned alone, and so is a
// name without a folder.
QString NewFileWizardViewModel::JoinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty()) return name;
    if (name.startsWith(QLatin1Char('/'))) return name;
    if (folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

// Compares before raising, so a folder change that leaves the displayed text the same causes no
// notification.
void NewFileWizardViewModel::UpdateFolderPathText()
{
    const QString text = GetFolderPathDisplayText(_folderPath);
    if (text != _folderPathText) {
        _folderPathText = text;
        emit propertyChanged(QStringLiteral("FolderPathText"));
    }
}

// Outside a sandbox the path is shown unchanged. Inside, a folder granted by the document portal
// has a path such as /run/user/1000/doc/ab12/Books. If the resolver finds a different path for it,
// that one is shown; if not, only "Books" is.
QString NewFileWizardViewModel::GetFolderPathDisplayText(const QString &path) const
{
    if (!_isFlatpak || IsBlank(path)) return path;
    const QString canonical =
        LinuxDocumentPortalPathResolver::GetCanonicalPath(path, _hostPathResolver, true);
    if (!LinuxDocumentPortalPathResolver::PathEquals(canonical, path)) return canonical;
    // Without a document id this is an ordinary path, which is readable as it stands.
    if (!LinuxDocumentPortalPathResolver::TryGetDocumentPortalDocumentId(path)) return path;
    return GetLastPathSegment(path);
}

// Falls back to the file name alone when there is no folder to show. With the folder shown as
// "Books", the name "club" becomes "Books/club" plus the extension.
QString NewFileWizardViewModel::GetSummaryFilePathDisplay(const QString &folderPath,
                                                          const QString &fileName) const
{
    const QString name = NormalizeDatabaseFilePath(fileName);
    if (IsBlank(folderPath)) return name;
    const QString display = GetFolderPathDisplayText(folderPath);
    if (IsBlank(display)) return name;
    return JoinPath(display, name);
}

// Accepts both kinds of slash and ignores trailing ones: "/a/b//" gives "b". A path made up of
// slashes alone, such as "/", is returned whole, and a name without a slash is its own last
// segment.
QString NewFileWizardViewModel::GetLastPathSegment(const QString &path)
{
    QString trimmed = path;
    while (!trimmed.isEmpty() && (trimmed.endsWith(QLatin1Char('/')) || trimmed.endsWith(QLatin1Char('\\'))))
        trimmed.chop(1);
    if (trimmed.isEmpty()) return path;
    const qsizetype cut =
        std::max(trimmed.lastIndexOf(QLatin1Char('/')), trimmed.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? trimmed : trimmed.mid(cut + 1);
}

// --- Folder picker and creation ---

void NewFileWizardViewModel::BrowseFolder()
{
    if (!_storageProvider) return;
    // The answer arrives through a callback. An empty list leaves the folder as it was.
    // SetFolderPath is called directly because SetFolderPathText would drop the value when the box
    // is read-only.
    _storageProvider->OpenFolderPicker(Res("NewFile_SelectFolder"), this, [this](const QStringList &folders) {
        if (!folders.isEmpty()) SetFolderPath(folders.first());
    });
}

// The body of the background job. It works only with the request and not with the view model,
// whose fields belong to the UI thread. Failures are returned in the result rather than thrown:
// either Connector is set or Error is.
NewFileWizardViewModel::CreationResult NewFileWizardViewModel::RunCreation(const CreationRequest &request)
{
    CreationResult result;
    // Declared outside the try block so that the handler can still close a connection opened
    // before a later step failed.
    std::shared_ptr<SQLiteDatabaseConnector> connector;
    try {
        connector = SQLiteDatabaseCreator().CreateDB(request.FilePath, request.Password);
        if (!connector) throw std::runtime_error("no connection");
        SQLiteDatabaseInterface::UpdateGeneralSettings(*connector, request.Username, request.Comment,
                                                       request.Year, request.YearConstraint,
                                                       request.Currency);
        // A blank file gets its general settings but no chart of accounts.
        if (request.Template != TemplateType::Blank) {
            SQLiteDatabaseInterface db(connector);
            std::exception_ptr chartError;
            // A chart that cannot be written is a failed creation, not a silent success.
            if (!AccountTemplateService::ApplyTemplate(db, request.Template, request.LanguageCode,
                                                       &chartError)) {
                // The specific cause is preferred; the general error stands in when none was
                // given.
                if (chartError) std::rethrow_exception(chartError);
                throw LocalizedExceptions::General::UnknownError();
            }
        }
        // Set only after each step has succeeded, because the caller takes a connector as the sign
        // of success.
        result.Connector = connector;
    } catch (...) {
        // The file that may now exist is not handed on; its connection must not stay open.
        if (connector) {
            // An error while closing is dropped so that it does not replace the one that made the
            // creation fail.
            try {
                connector->Close();
            } catch (...) {
            }
        }
        // The inner handler has ended by now, so this is the original exception again.
        result.Error = std::current_exception();
    }
    return result;
}

// An exception without text still yields a message the user can read.
QString NewFileWizardViewModel::CreationResult::ErrorMessage() const
{
    const QString text = ExceptionMessage(Error);
    return text.isEmpty() ? Res("UnknownError") : text;
}

void NewFileWizardViewModel::CreateFile()
{
    // Protects against a second call while a job runs, whichever way it was made; the command's
    // own condition covers the button.
    if (_isCreating) return;
    SetIsCreating(true);
    UpdateNavigationState();

    // A copy of the entries as they are now. Fields edited while the job runs do not affect it,
    // and the other thread does not read the view model.
    CreationRequest request;
    request.FilePath = SummaryFilePath();
    if (!_skipPassword && !_password.isEmpty()) request.Password = _password;
    // A null QString becomes an empty one here and in the next two lines, so the job does not
    // receive null texts.
    request.Username = _username.isNull() ? QStringLiteral("") : _username;
    request.Comment = _comment.isNull() ? QStringLiteral("") : _comment;
    request.Currency = _currency.isNull() ? QStringLiteral("") : _currency;
    request.Year = _year;
    request.YearConstraint = _yearConstraint;
    request.Template = _selectedTemplate;
    request.LanguageCode = AccountTemplateService::CurrentLanguageCode();

    // The request is captured by value because this function returns before the job is done.
    auto creation = BackgroundJob::Run([request] { return RunCreation(request); });
    // Ended without its result: a failed creation all the same, never a wizard busy for good.
    auto failed = [this](std::exception_ptr error) {
        emit ErrorOccurred(
            CompositeFormatter::TryFormat(Res("NewFile_CreateFileError"),
                                          {LocalizedException::UserText(error, Res("UnknownError"))})
                .value_or(Res("NewFile_CreateFileError")),
            Res("ErrorDialogTitle"));
        // After a failure the entries are still there, and Create becomes available again for
        // another try.
        SetIsCreating(false);
        UpdateNavigationState();
    };
    // Both handlers use this object, which is also passed as their context. The path is copied out
    // of the request for the signal.
    UiContinuation::Then(
        creation, this,
        [this, filePath = request.FilePath](const CreationResult &result) {
            if (result.Connector) {
                // The file is made: its password is not kept in the wizard for the rest of the session.
                _password = QStringLiteral("");
                _confirmPassword = QStringLiteral("");
                Raise({QStringLiteral("Password"), QStringLiteral("ConfirmPassword"),
                       QStringLiteral("SummaryPassword")});
                // Sent after the passwords are cleared, so a listener that reads the view model
                // finds them empty.
                emit FileCreated(result.Connector, filePath);
            } else {
                emit ErrorOccurred(
                    CompositeFormatter::TryFormat(Res("NewFile_CreateFileError"), {result.ErrorMessage()})
                        .value_or(Res("NewFile_CreateFileError")),
                    Res("ErrorDialogTitle"));
            }
            // Runs after success and failure alike, and after the signal: the wizard still counts
            // as busy while directly connected listeners handle the new file or the error.
            SetIsCreating(false);
            UpdateNavigationState();
        },
        std::move(failed));
}
