/*
 * Runs event delivery inside one try block, so an exception from a handler ends as an error
 * message and a false result instead of unwinding through the toolkit's event loop.
 */
#include "app/GuardedApplication.h"

#include <exception>

#include "core/LocalizedException.h"

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    return Deliver([&] { return QApplication::notify(receiver, event); });
}

bool GuardedApplication::Deliver(const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (...) {
        LocalizedException::ShowError(std::current_exception(), nullptr, QStringLiteral("ErrorDialogTitle"));
        return false;
    }
}
