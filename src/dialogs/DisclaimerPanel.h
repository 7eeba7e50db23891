#pragma once

#include <QPointer>
#include <QWidget>

class DisclaimerPanelViewModel;
class QPushButton;

// The terms panel's view: the terms in a scrolling area and the two answers.
class DisclaimerPanel : public QWidget
{
    Q_OBJECT

public:
    explicit DisclaimerPanel(QWidget *parent = nullptr);
    void SetDataContext(DisclaimerPanelViewModel *viewModel);

    QPushButton *PrivacyPolicyButton = nullptr;
    QPushButton *DisclaimerDeclineButton = nullptr;
    QPushButton *DisclaimerAcceptButton = nullptr;

private:
    QPointer<DisclaimerPanelViewModel> _viewModel;
};
