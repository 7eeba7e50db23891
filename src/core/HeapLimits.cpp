#include "core/HeapLimits.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace HeapLimits {

void Apply()
{
#ifdef __GLIBC__
    // Fixed values also end the library's own raising of them.
    mallopt(M_MMAP_THRESHOLD, MappedBlockBytes);
    mallopt(M_TRIM_THRESHOLD, 2 << 20);
#endif
}

namespace {

// A give-back waiting for the window to be left alone: the user's input starts the wait anew.
class PendingGiveBack : public QTimer
{
public:
    explicit PendingGiveBack(QCoreApplication *app) : QTimer(app)
    {
        setSingleShot(true);
        connect(this, &QTimer::timeout, this, [] { GiveBackFreedInBackground(); });
    }
    void Wait(int delayMs)
    {
        if (!isActive()) QCoreApplication::instance()->installEventFilter(this);
        start(delayMs);
    }
    void End()
    {
        stop();
        QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            if (isActive()) start();
            break;
        default:
            break;
        }
        return QTimer::eventFilter(watched, event);
    }
};

PendingGiveBack *Pending()
{
    static QPointer<PendingGiveBack> pending;
    if (!pending && QCoreApplication::instance()) pending = new PendingGiveBack(QCoreApplication::instance());
    return pending;
}

} // namespace

void GiveBackFreedInBackground()
{
    if (PendingGiveBack *pending = Pending()) pending->End();
#ifdef __GLIBC__
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

void GiveBackFreedLater(int delayMs)
{
    if (PendingGiveBack *pending = Pending())
        pending->Wait(delayMs);
    else
        GiveBackFreedInBackground();
}

} // namespace HeapLimits
