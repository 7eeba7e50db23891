/*
 * Declares a widget that creates its labels and buttons itself and gets their texts and commands
 * through SetDataContext.
 */
#pragma once

#include <QPointer>
#include <QWidget>

class AboutPanelViewModel;
class QLabel;
class QPushButton;

// The About panel's view.
class AboutPanel : public QWidget
{
    Q_OBJECT

public:
    explicit AboutPanel(QWidget *parent = nullptr);
    void SetDataContext(AboutPanelViewModel *viewModel);

    QLabel *VersionText = nullptr;
    QLabel *CopyrightText = nullptr;
    QLabel *LicenseText = nullptr;
    QPushButton *WebsiteButton = nullptr;
    QPushButton *PrivacyPolicyButton = nullptr;
    QPushButton *OkButton = nullptr;

private:
    // Not owned; turns null when the model is destroyed.
    QPointer<AboutPanelViewModel> _viewModel;
};
