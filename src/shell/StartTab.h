#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "shell/MainWindowViewModel.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The first tab: logo and title, open and create buttons, the auto-open check box and the
// recent-files list, and while a file opens a busy indicator. Its data context is the main view
// model.
class StartTab : public QWidget
{
    Q_OBJECT

public:
    using EnvironmentReader = std::function<std::optional<QString>(const QString &)>;

    explicit StartTab(QWidget *parent = nullptr);

    void SetDataContext(MainWindowViewModel *viewModel);
    MainWindowViewModel *DataContext() const { return _viewModel; }

    // False on a Wayland session, where a program may not move the focus on its own.
    static bool ShouldAutoFocusPrimaryAction(bool isLinux, const EnvironmentReader &environmentReader);
    static bool ShouldAutoFocusPrimaryAction(const EnvironmentReader &environmentReader = {});

    QWidget *Root = nullptr;
    QScrollArea *MainScrollViewer = nullptr;
    QPushButton *StartTabOpenFileButton = nullptr;
    QLabel *StartTabOpenFileButtonText = nullptr;
    QPushButton *StartTabCreateFileButton = nullptr;
    QLabel *StartTabCreateFileButtonText = nullptr;
    QCheckBox *AutoOpenCheckBox = nullptr;
    // Shown while a file opens: a busy bar and the file's name.
    QWidget *OpeningIndicator = nullptr;
    QLabel *OpeningText = nullptr;
    QLabel *RecentFilesHeader = nullptr;
    QFrame *RecentFilesBox = nullptr;

    // The rows of the recent-files list (open button, remove button), in list order.
    QList<QPair<QPushButton *, QPushButton *>> RecentFileButtons() const { return _recentButtons; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void InitializeComponent();
    void Retranslate();
    void RebuildRecentFiles();
    void UpdateOpeningIndicator();
    void OnLoaded();

    QPointer<MainWindowViewModel> _viewModel;
    QLabel *_title = nullptr;
    QWidget *_logo = nullptr;
    QVBoxLayout *_recentList = nullptr;
    QList<QPair<QPushButton *, QPushButton *>> _recentButtons;
};
