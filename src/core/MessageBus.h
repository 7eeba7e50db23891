#pragma once

#include <QObject>

#include <exception>
#include <type_traits>
#include <utility>

#include "core/Events.h"

// The process-wide message bus. A send on the listener's thread (the UI thread) is delivered
// synchronously; a send from a worker thread is queued to the listener's thread, so no
// listener touches widgets off the UI thread.
//
//   MessageBus::Current().Listen<TableChangedEvent>(this, [this](const TableChangedEvent &e) {...});
//   MessageBus::Current().SendMessage(TableChangedEvent("Accounts", TableChangeType::Added, id));
//
// A subscription ends with its context object, or earlier with QObject::disconnect on the
// returned connection. Exceptions of a listener are caught here and shown as errors.
class MessageBus : public QObject
{
    Q_OBJECT

public:
    static MessageBus &Current();

    void SendMessage(const CultureChangedEvent &event) { emit cultureChanged(event); }
    void SendMessage(const DatabaseOpenedEvent &event) { emit databaseOpened(event); }
    void SendMessage(const DatabaseClosingEvent &event) { emit databaseClosing(event); }
    void SendMessage(const DatabaseClosedEvent &event) { emit databaseClosed(event); }
    void SendMessage(const TableChangedEvent &event) { emit tableChanged(event); }

    template <typename Event, typename Fn>
    QMetaObject::Connection Listen(const QObject *context, Fn &&fn)
    {
        auto handler = [fn = std::forward<Fn>(fn)](const Event &event) {
            try {
                if constexpr (std::is_invocable_v<decltype(fn) &, const Event &>)
                    fn(event);
                else
                    fn();
            } catch (...) {
                ReportListenerError(std::current_exception());
            }
        };
        return connect(this, SignalFor<Event>(), context, std::move(handler));
    }

signals:
    void cultureChanged(const CultureChangedEvent &event);
    void databaseOpened(const DatabaseOpenedEvent &event);
    void databaseClosing(const DatabaseClosingEvent &event);
    void databaseClosed(const DatabaseClosedEvent &event);
    void tableChanged(const TableChangedEvent &event);

private:
    MessageBus();
    static void ReportListenerError(std::exception_ptr error);

    template <typename Event>
    static constexpr auto SignalFor()
    {
        if constexpr (std::is_same_v<Event, CultureChangedEvent>)
            return &MessageBus::cultureChanged;
        else if constexpr (std::is_same_v<Event, DatabaseOpenedEvent>)
            return &MessageBus::databaseOpened;
        else if constexpr (std::is_same_v<Event, DatabaseClosingEvent>)
            return &MessageBus::databaseClosing;
        else if constexpr (std::is_same_v<Event, DatabaseClosedEvent>)
            return &MessageBus::databaseClosed;
        else {
            static_assert(std::is_same_v<Event, TableChangedEvent>, "not a message-bus event");
            return &MessageBus::tableChanged;
        }
    }
};
