#include "core/UiContinuation.h"

#include <QCoreApplication>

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
