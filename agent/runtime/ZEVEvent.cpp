/*
 * Implements the event as a flag, posted, guarded by one mutex and signalled through one condition
 * variable bound to the monotonic clock. Every wait consumes the flag by clearing it before
 * returning, and post wakes one waiter. If construction fails, usable stays 0 and the error is
 * kept in errorCode. Every operation then returns at once, and timed waits answer 0.
 */
#include "agent/runtime/ZEVEvent.h"

#include "agent/runtime/ZEVTrace.h"

#include <cerrno>
#include <ctime>

ZEV_TRACE_UNIT("ZEVCEVNT");

namespace {
// Holds the event's mutex for a wait. The condition waits are cancellation points: a thread
// cancelled there unwinds with the mutex taken again, and this gives it back.
class EventLock {
public:
    explicit EventLock(pthread_mutex_t* m) : mutex(m) { pthread_mutex_lock(mutex); }
    ~EventLock() { pthread_mutex_unlock(mutex); }
    EventLock(const EventLock&) = delete;
    EventLock& operator=(const EventLock&) = delete;

private:
    pthread_mutex_t* mutex;
};
}  // namespace

ZEVEvent::ZEVEvent() : errorCode(0), posted(0), usable(0) {
    ZEV_ENTRY("ZEVEvent::ZEVEvent", ZEV_PRIVATE);
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // Must be set before pthread_cond_init, because pthread_cond_timedwait takes its clock from
    // these attributes. The deadlines below read CLOCK_MONOTONIC to match.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    errorCode = pthread_cond_init(&condition, &attributes);
    pthread_condattr_destroy(&attributes);
    if (errorCode != 0)
        return;
    errorCode = pthread_mutex_init(&mutex, nullptr);
    if (errorCode != 0) {
        // The condition was already created, so it is destroyed here. The destructor only tidies
        // up a usable event.
        pthread_cond_destroy(&condition);
        return;
    }
    usable = 1;
}

ZEVEvent::~ZEVEvent() {
    ZEV_ENTRY("ZEVEvent::~ZEVEvent", ZEV_PRIVATE);
    if (usable) {
        pthread_cond_destroy(&condition);
        pthread_mutex_destroy(&mutex);
    }
}

void ZEVEvent::wait() {
    ZEV_ENTRY("wait", ZEV_PRIVATE);
    if (!usable)
        return;
    EventLock hold(&mutex);
    // The loop guards against spurious wakeups: only a set flag ends the wait.
    while (!posted)
        pthread_cond_wait(&condition, &mutex);
    posted = 0;
}

void ZEVEvent::post() {
    ZEV_ENTRY("post", ZEV_PRIVATE);
    if (!usable)
        return;
    EventLock hold(&mutex);
    posted = 1;
    pthread_cond_signal(&condition);
}

void ZEVEvent::reset() {
    ZEV_ENTRY("reset", ZEV_PRIVATE);
    if (!usable)
        return;
    EventLock hold(&mutex);
    posted = 0;
}

int ZEVEvent::timedWait(long long milliseconds) {
    if (!usable)
        return 0;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // A limit of 0 or less leaves the deadline at now, so the wait only picks up a post already
    // made.
    if (milliseconds > 0) {
        // Splits the limit so the nanoseconds stay in range. For example, tv_nsec 900000000 and
        // 1500 ms give nanos 1400000000, so tv_sec gains 1 + 1 = 2 and tv_nsec becomes 400000000.
        long long nanos = deadline.tv_nsec + (milliseconds % 1000) * 1000000LL;
        deadline.tv_sec += static_cast<time_t>(milliseconds / 1000 + nanos / 1000000000LL);
        deadline.tv_nsec = static_cast<long>(nanos % 1000000000LL);
    }
    EventLock hold(&mutex);
    while (!posted) {
        if (pthread_cond_timedwait(&condition, &mutex, &deadline) != 0)
            break;  // the limit, or any other failure, ends the wait
    }
    // The flag is read under the mutex after the loop, so a post that lands just as the time runs
    // out still counts.
    int result = posted;
    posted = 0;
    return result;
}

int ZEVEvent::waitWithTimeout(long seconds) {
    ZEV_ENTRY("waitWithTimeout", ZEV_PRIVATE);
    // Seconds beyond a century are as good as forever and keep the deadline in range.
    long long limit = seconds > 3153600000L ? 3153600000LL : seconds;
    ZEV_RETURN(timedWait(limit * 1000));
}

int ZEVEvent::waitWithMillisecondTimeout(long milliseconds) {
    ZEV_ENTRY("waitWithMillisecondTimeout", ZEV_PRIVATE);
    ZEV_RETURN(timedWait(milliseconds));
}
