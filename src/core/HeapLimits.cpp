#include "core/HeapLimits.h"

#include <QCoreApplication>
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
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 2 << 20);
#endif
}

namespace {

QTimer *PendingGiveBack()
{
    static QPointer<QTimer> timer;
    if (!timer && QCoreApplication::instance()) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [] { GiveBackFreedInBackground(); });
    }
    return timer;
}

} // namespace

void GiveBackFreedInBackground()
{
    if (QTimer *pending = PendingGiveBack()) pending->stop();
#ifdef __GLIBC__
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

void GiveBackFreedLater(int delayMs)
{
    if (QTimer *pending = PendingGiveBack())
        pending->start(delayMs);
    else
        GiveBackFreedInBackground();
}

} // namespace HeapLimits
