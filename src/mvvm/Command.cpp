/*
 * Wraps an action and its condition as an object that widgets can watch and run. Execute asks the
 * condition again at the time of the call, while canExecuteChanged merely tells listeners to ask.
 * Errors passed to ReportError go to one handler shared by the whole program, with a logged
 * warning as the fallback.
 */
#include "mvvm/Command.h"

#include <QDebug>

#include "mvvm/ViewModelBase.h"

namespace {
std::function<void(std::exception_ptr)> &ErrorHandler()
{
    // Created on first use, so it is ready whatever the order of static initialization.
    static std::function<void(std::exception_ptr)> handler;
    return handler;
}
} // namespace

Command::Command(ExecuteFn execute, CanExecuteFn canExecute, QObject *parent)
    : QObject(parent), _execute(std::move(execute)), _canExecute(std::move(canExecute))
{
}

Command *Command::Create(QObject *parent, std::function<void()> execute, std::function<bool()> canExecute)
{
    CanExecuteFn can;
    // An empty condition is not wrapped, because calling the wrapper would throw; CanExecute reads
    // an empty function as true.
    if (canExecute) can = [canExecute](const QVariant &) { return canExecute(); };
    return new Command([execute](const QVariant &) { execute(); }, can, parent);
}

bool Command::CanExecute(const QVariant &parameter) const
{
    return !_canExecute || _canExecute(parameter);
}

bool Command::Execute(const QVariant &parameter)
{
    if (!CanExecute(parameter)) return false;
    if (_execute) _execute(parameter);
    return true;
}

void Command::RaiseCanExecuteChanged()
{
    emit canExecuteChanged();
}

void Command::ObserveProperties(ViewModelBase *viewModel, const QStringList &names)
{
    if (!viewModel) return;
    // Each call adds a connection, so names from several calls add up.
    connect(viewModel, &ViewModelBase::propertyChanged, this, [this, names](const QString &name) {
        if (names.isEmpty() || names.contains(name)) emit canExecuteChanged();
    });
}

void Command::SetErrorHandler(std::function<void(std::exception_ptr)> handler)
{
    ErrorHandler() = std::move(handler);
}

void Command::ReportError(std::exception_ptr error)
{
    if (!error) return;
    if (auto &handler = ErrorHandler()) {
        try {
            handler(error);
            return;
        } catch (...) {
            // fall through to the warning: an error display must never take the program down
        }
    }
    // Reached with no handler or one that threw; the warning then describes the original error,
    // not the handler's.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning("Unhandled error: %s", e.what());
    } catch (...) {
        qWarning("Unhandled error of unknown type");
    }
}
