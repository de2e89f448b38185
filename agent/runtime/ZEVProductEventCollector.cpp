/*
 * Turns product event texts into ZEVProductEventSample objects and files them in a ZEVEventQueue,
 * which owns them, bounds the history and calls the static push for each one. push forwards to
 * whatever hook the product-events table installed. setPushHook swaps that hook only while it
 * holds the samples lock.
 */
#include "agent/runtime/ZEVProductEventCollector.h"

#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCPREV");

ZEVProductEventCollector::ZEVProductEventCollector()
    : queue(DefaultMaxSamples, &ZEVProductEventCollector::push, this),
      pushHook(nullptr),
      pushUser(nullptr) {}

ZEVProductEventCollector::~ZEVProductEventCollector() = default;

ZEVReturnCode ZEVProductEventCollector::push(const RWCollectable* event, void* self) {
    ZEVProductEventCollector* collector = static_cast<ZEVProductEventCollector*>(self);
    // Before the table is registered the event reaches requests through the history only.
    if (!collector->pushHook)
        return ZEVReturnCode();
    // The cast holds because the queue is private and filled only through insertSample, which
    // takes ZEVProductEventSample alone.
    return collector->pushHook(*static_cast<const ZEVProductEventSample*>(event), collector->pushUser);
}

void ZEVProductEventCollector::setPushHook(PushHook hook, void* user) {
    ZEV_ENTRY("ZEVProductEventCollector::setPushHook", ZEV_PUBLIC);
    // A non-zero answer means the lock was not obtained, so the hook stays as it was and no
    // release follows.
    if (getSamplesLock() != 0)
        return;
    pushHook = hook;
    pushUser = user;
    releaseSamplesLock();
}

void ZEVProductEventCollector::setMaxSamples(const int n) {
    ZEV_ENTRY("ZEVProductEventCollector::setMaxSamples", ZEV_PUBLIC);
    int bound = n;
    // Example: setMaxSamples(-3) traces and keeps 5 events, while setMaxSamples(0) keeps none.
    if (bound < 0) {
        ZEV_TRACE_ALWAYS("RetainProductEvents %i is negative: %i events are kept", n,
                         DefaultRetainProductEvents);
        bound = DefaultRetainProductEvents;
    }
    queue.setBound(bound);
}

ZEVReturnCode ZEVProductEventCollector::insertSample(ZEVProductEventSample* sample) {
    return queue.insertSample(sample);
}

ZEVReturnCode ZEVProductEventCollector::releasePendingSamples() {
    return queue.releasePendingSamples();
}

ZEVReturnCode ZEVProductEventCollector::postProductEvent(const char* file, const char* function,
                                                         const int line, const std::tm* time,
                                                         const int severity, const char* text) {
    ZEV_ENTRY("ZEVProductEventCollector::postProductEvent", ZEV_PUBLIC);
    ZEVProductEventSample* sample = new ZEVProductEventSample;
    if (!sample)
        ZEV_RETURN(ZEVReturnCode());
    RWCString id;
    RWCString description;
    ZEVProductEventSample::splitText(text, &id, &description);
    sample->setTimeStamp(time);
    sample->setFile(file);
    sample->setFunction(function);
    sample->setSeverity(severity);
    sample->setMsgId(id.data());
    sample->setLine(line);
    sample->setMsgDesc(description.data());
    // The insert's code is dropped, because an event whose push failed stays pending for
    // releasePendingSamples.
    insertSample(sample);
    ZEV_RETURN(ZEVReturnCode());
}
