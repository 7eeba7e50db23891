/*
 * Holds the one lock and the one counter shared by every job.
 */
#include "core/BackgroundJob.h"

std::mutex &BackgroundJob::Detail::StartLock()
{
    static std::mutex lock;
    return lock;
}

std::atomic<unsigned> &BackgroundJob::Detail::Ended()
{
    static std::atomic<unsigned> ended{0};
    return ended;
}
