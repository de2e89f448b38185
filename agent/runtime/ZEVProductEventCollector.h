// The collector of the agent's own product events: every numbered message, every message a
// data collector sends to its server and every refusal of the collector listener becomes one
// ZEVProductEventSample, pushed at once as a row of the product-events table and kept in a
// bounded history (20 until the agent sets RetainProductEvents) from which that table
// answers its requests.
//
// The push is a seam: the product-events table installs its emitEvent with setPushHook.
// Until then a push answers 0 and delivers nothing, so events raised before the tables
// exist reach requests only through the history. An event whose push fails waits, with the
// others, in the pending queue (ZEVEventQueue) and goes out first, in order.
//
// Ownership: the collector owns every event it holds; the destructor deletes them without
// locking (it runs when the environment ends and no thread posts any more).
// Locking: the samples lock guards the queues and the hook and is held across every push;
// readers of the history take it with getSamplesLock (0 = held; otherwise do not iterate
// and do not release). postProductEvent may be called on any thread.
#pragma once

#include "agent/runtime/ZEVEventQueue.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVProductEventSample.h"
#include "agent/runtime/ZEVReturnCode.h"

#include <ctime>

class ZEVProductEventCollector : public ZEVMemoryManager {
public:
    // Offers one event as a row of the product-events table; 0 when every open request
    // was offered it.
    typedef ZEVReturnCode (*PushHook)(const ZEVProductEventSample& event, void* user);

    static constexpr int DefaultMaxSamples = 20;
    // The bound a negative RetainProductEvents stands for.
    static constexpr int DefaultRetainProductEvents = 5;

    ZEVProductEventCollector();
    ~ZEVProductEventCollector() override;
    ZEVProductEventCollector(const ZEVProductEventCollector&) = delete;
    ZEVProductEventCollector& operator=(const ZEVProductEventCollector&) = delete;

    // Splits the text, stamps the time (milliseconds 000) and files the event. Always 0:
    // no caller can act on a failure.
    ZEVReturnCode postProductEvent(const char* file, const char* function, const int line,
                                   const std::tm* time, const int severity, const char* text);
    // Files an event and takes ownership of it; the code of the last push (0 = pushed).
    ZEVReturnCode insertSample(ZEVProductEventSample* sample);
    // Pushes the waiting events, oldest first; 0 when none is left waiting.
    ZEVReturnCode releasePendingSamples();
    // Keeps at most n events (none for 0); a negative n keeps the default 5.
    void setMaxSamples(const int n);
    int getMaxSamples() const { return queue.getBound(); }

    RWSlistCollectablesIterator* getSampleIterator() { return queue.getSampleIterator(); }
    int getSamplesLock() { return queue.getSamplesLock(); }
    void releaseSamplesLock() { queue.releaseSamplesLock(); }

    // Null takes the table away again: pushes answer 0 and deliver nothing.
    void setPushHook(PushHook hook, void* user);

    int pendingEntries() { return queue.pendingEntries(); }
    int historyEntries() { return queue.historyEntries(); }

private:
    static ZEVReturnCode push(const RWCollectable* event, void* self);

    ZEVEventQueue queue;
    PushHook pushHook;
    void* pushUser;
};
