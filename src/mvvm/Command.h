#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>

class ViewModelBase;

// A view-model command: an action with a can-execute condition. Execute runs the action only
// while CanExecute holds. Exceptions of the action reach the caller of Execute; the bindings
// catch them and hand them to Command::ReportError.
class Command : public QObject
{
    Q_OBJECT

public:
    using ExecuteFn = std::function<void(const QVariant &)>;
    using CanExecuteFn = std::function<bool(const QVariant &)>;

    Command(ExecuteFn execute, CanExecuteFn canExecute = {}, QObject *parent = nullptr);

    // Convenience for commands without a parameter.
    static Command *Create(QObject *parent, std::function<void()> execute,
                           std::function<bool()> canExecute = {});

    bool CanExecute(const QVariant &parameter = QVariant()) const;
    // Runs the action when it can execute; returns whether it ran.
    bool Execute(const QVariant &parameter = QVariant());

    void RaiseCanExecuteChanged();
    // Re-evaluates (raises canExecuteChanged) whenever one of `names` changes on `viewModel`;
    // an empty list means every change.
    void ObserveProperties(ViewModelBase *viewModel, const QStringList &names = {});

    // Where errors of a command run from the user interface go. The default writes a warning;
    // the application installs the error display.
    static void SetErrorHandler(std::function<void(std::exception_ptr)> handler);
    static void ReportError(std::exception_ptr error);

signals:
    void canExecuteChanged();

private:
    ExecuteFn _execute;
    CanExecuteFn _canExecute;
};
