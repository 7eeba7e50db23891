/*
 * Creates the single bus on first use, ties it to the UI thread and brings listener errors to that
 * thread for display.
 */
#include "core/MessageBus.h"

#include <QCoreApplication>
#include <QThread>

#include "core/LocalizedException.h"

MessageBus::MessageBus()
{
    // Queued delivery copies the event, for which Qt needs its type registered; a new event type
    // belongs here too.
    qRegisterMetaType<CultureChangedEvent>();
    qRegisterMetaType<DatabaseOpenedEvent>();
    qRegisterMetaType<DatabaseClosingEvent>();
    qRegisterMetaType<DatabaseClosedEvent>();
    qRegisterMetaType<TableChangedEvent>();
}

MessageBus &MessageBus::Current()
{
    static MessageBus *bus = [] {
        auto *created = new MessageBus();
        // The bus belongs to the UI thread even when a worker touches it first.
        if (QCoreApplication::instance() && created->thread() != QCoreApplication::instance()->thread())
            created->moveToThread(QCoreApplication::instance()->thread());
        return created;
    }();
    return *bus;
}

void MessageBus::ReportListenerError(std::exception_ptr error)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application there is no thread to show the error on, so it is dropped.
    if (!app) return;
    // Captures the exception_ptr by value, keeping the exception alive until a queued call runs.
    auto show = [error] {
        LocalizedException::ShowError(error, nullptr, QStringLiteral("ErrorDialogTitle"));
    };
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}
