#include "core/UiContinuation.h"

#include <QCoreApplication>

#include "core/General.h"
#include "core/PlatformExceptions.h"

QObject *UiContinuation::Context()
{
    // Never deleted: a worker may end after everything else, the application object included.
    static QObject *const context = [] {
        auto *object = new QObject;
        if (auto *app = QCoreApplication::instance()) object->moveToThread(app->thread());
        return object;
    }();
    return context;
}

void UiContinuation::TraceLostError(std::exception_ptr error) noexcept
{
    try {
        General::DoTrace(General::TraceMask::DebugTrace,
                         QStringLiteral("A job's error path failed: ") + ExceptionMessage(error));
    } catch (...) {
        // Nothing left to tell it with.
    }
}
