#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>

#include <memory>
#include <vector>

#include "accounts/AccountSelectorViewModel.h"

// The account picker: a drop-down over the selector's flat list. The open list shows the names
// indented by depth with the type's account icon; the closed box shows the full path.
class AccountSelectorControl : public QComboBox
{
    Q_OBJECT

public:
    explicit AccountSelectorControl(QWidget *parent = nullptr);

    AccountSelectorViewModel *ViewModel() const { return _viewModel; }
    void SetViewModel(AccountSelectorViewModel *viewModel);
    // Sets the tree (an empty one keeps the current), the options and the allowed types.
    void Initialize(std::shared_ptr<AccountTree> tree, bool autoSelectFirst, bool includeEmptyOption,
                    const std::vector<AccountTyp> &allowedTypes);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether a key typed now continues the typed name; a pause of a second starts a new one.
    bool IsTypingAhead() const;
    // The typed name no listed account matched: shown in the box, marked, in place of an account
    // until one is chosen or the name erased. Empty otherwise.
    QString UnmatchedText() const { return _unmatched; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Type-ahead: the typed text (spaces included) picks the first listed account whose shown
    // name, else whose path, starts with it (a bookable one where the host books on it); no
    // match selects nothing and shows the typed text, marked. Modifier keys alone leave the typed
    // text as it is.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowSelection();
    void SetUnmatched(const QString &text);

    QPointer<AccountSelectorViewModel> _viewModel;
    AccountSelectorViewModel *_ownViewModel;
    bool _updating = false;
    static constexpr int TypeAheadPauseMs = 1000;
    QString _typed;
    QString _unmatched;
    QElapsedTimer _sinceLastKey;
};
