// An auto-reset event: a post is remembered until one waiter consumes it. Timed waits run
// on the monotonic clock, so a change of the time of day neither shortens nor lengthens them.
#pragma once

#include "agent/runtime/ZEVCollectable.h"

#include <pthread.h>

class ZEVEvent : public ZEVCollectable {
public:
    ZEVEvent();
    ~ZEVEvent() override;
    ZEVEvent(const ZEVEvent&) = delete;
    ZEVEvent& operator=(const ZEVEvent&) = delete;

    RWClassID isA() const override { return 32766; }

    virtual void wait();
    virtual void post();
    virtual void reset();
    // 1 when a post was consumed, 0 when the time ran out (or the event is unusable).
    virtual int waitWithTimeout(long seconds);
    virtual int waitWithMillisecondTimeout(long milliseconds);

    int OK() const { return usable; }
    int getErrorCode() const { return errorCode; }

private:
    int timedWait(long long milliseconds);

    pthread_cond_t condition;
    pthread_mutex_t mutex;
    int errorCode;
    int posted;
    int usable;
};
