#pragma once

#include <QPointer>

#include "shell/MainWindowViewModel.h"

class OverlayHost;
class QCheckBox;
class QLabel;

// Shows the view model's messages in the main window's message overlay. One message at a
// time: a new one replaces the one on display, whose callback then runs with its box state.
class ShellMessageHost : public MainWindowViewModel::IMessageHost
{
public:
    ShellMessageHost(MainWindowViewModel *viewModel, OverlayHost *host);
    ~ShellMessageHost() override;

    void ShowErrorMessage(const QString &message, const QString &title) override;
    void ShowInformationMessage(const QString &message, const QString &title) override;
    void ShowErrorMessageWithCheckbox(const QString &title, const QString &message,
                                      const QString &checkboxText,
                                      std::function<void(bool)> onCompleted) override;

private:
    void Show(const QString &title, const QString &message, const QString &checkboxText,
              std::function<void(bool)> onCompleted);
    void Complete();

    QPointer<MainWindowViewModel> _viewModel;
    QPointer<OverlayHost> _host;
    QLabel *_message = nullptr;
    QCheckBox *_checkbox = nullptr;
    class Command *_okCommand = nullptr;
    std::function<void(bool)> _onCompleted;
};
