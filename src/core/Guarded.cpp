/*
 * Catches whatever the callback throws, of any type, and hands it on as an exception_ptr.
 */
#include "core/Guarded.h"

#include <QString>

#include <exception>

#include "core/LocalizedException.h"

void Guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (...) {
        LocalizedException::ShowError(std::current_exception(), nullptr, QStringLiteral("ErrorDialogTitle"));
    }
}
