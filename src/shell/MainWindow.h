#pragma once

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "shell/MainWindowViewModel.h"
#include "shell/ShellHub.h"

class AccountTab;
class EvaluationTab;
class IStorageProvider;
class IconToolbar;
class InOutEvalTab;
class OverlayHost;
class QTabWidget;
class StartTab;
class TemplateTab;
class TransactionTab;

// The application's one window: tool bar, the six tabs and one overlay host per dialog.
// It restores and saves its bounds, moves the focus into the selected page, and closes the
// open file when it closes.
class MainWindow : public QWidget, public IShellView
{
    Q_OBJECT

public:
    using EnvironmentReader = std::function<std::optional<QString>(const QString &)>;

    explicit MainWindow(const QString &fileToOpen = QString(), QWidget *parent = nullptr);
    ~MainWindow() override;

    MainWindowViewModel *DataContext() const { return _viewModel; }

    void FocusSelectedTab();
    static bool ShouldSuppressProgrammaticTabFocusRestore(bool isLinux,
                                                          const EnvironmentReader &environmentReader);
    static bool ShouldSuppressProgrammaticTabFocusRestore(const EnvironmentReader &environmentReader = {});
    static QString GetTabItemNameForIndex(int index);
    // Saved bounds (the frame's position, the inner size) moved, and shrunk where they are larger,
    // so that the window with its `frame` lies in the available area of the screen they overlap
    // most, or in `fallbackArea` when they overlap none. Same kind of bounds as `saved`.
    static QRect FitIntoScreen(const QRect &saved, const QList<QRect> &availableAreas,
                               const QRect &fallbackArea, const QMargins &frame = {});
    // The bounds of a window with none stored: two thirds of the screen's available area (never
    // below `minimum`), centred; where too little room is left for its frame, at the area's edge.
    static QRect FirstWindowBounds(const QRect &availableArea, const QSize &minimum);
    // A stored bound in whole pixels; none when it is not a finite value in a sane range.
    static std::optional<int> PixelsFromSettings(std::optional<double> value);

    // The overlay host of each OverlayId (see OverlayEntries).
    OverlayHost *Host(OverlayId id) const { return _hosts.at(static_cast<std::size_t>(id)); }
    QList<OverlayHost *> OverlayHosts() const { return QList<OverlayHost *>(_hosts.begin(), _hosts.end()); }

    // IShellView
    bool IsAnyModalActive() const override;
    void RestoreFocusToGrid(bool force) override;
    void CloseWindow() override;

    QTabWidget *Tabs = nullptr;
    QWidget *StartTabItem = nullptr;
    QWidget *TransactionsTabItem = nullptr;
    QWidget *AccountsTabItem = nullptr;
    QWidget *TemplatesTabItem = nullptr;
    QWidget *EvaluationTabItem = nullptr;
    QWidget *InOutEvalTabItem = nullptr;
    IconToolbar *Toolbar = nullptr;
    StartTab *StartPage = nullptr;
    TransactionTab *TransactionPage = nullptr;
    AccountTab *AccountPage = nullptr;
    TemplateTab *TemplatePage = nullptr;
    EvaluationTab *EvaluationPage = nullptr;
    InOutEvalTab *InOutEvalPage = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitializeComponent();
    void CreateOverlayHosts();
    void BindViewModel();
    void Retranslate();
    void RestoreWindowBounds();
    void FitRestoredBounds();
    void SaveWindowBounds();
    void ViewModelOnPropertyChanged(const QString &name);
    void OnRequestFocusInitialElement(const QString &overlayName);
    void UpdateTabVisibility();

    std::unique_ptr<IStorageProvider> _storageProvider;
    MainWindowViewModel *_viewModel = nullptr;
    std::array<OverlayHost *, OverlayCount> _hosts{};
    bool _isPointerTabSelectionPending = false;
    bool _closeRequested = false;
    bool _closing = false;
    // Restored bounds are fitted once more when the window is first shown, with its frame known.
    bool _fitOnShow = false;
};
