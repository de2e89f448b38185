// The collector of the agent's own product events: every numbered message becomes one
// event, pushed as a row of the product-events table. Events that cannot be pushed yet
// (before the tables exist) wait in a pending queue and go out first on the next post.
// The collector also keeps a short history of recent events.
//
// The table reaches the collector through a push hook; until a hook is set every push
// fails, so events wait.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVMutex.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVTime.h"
#include "platform/rw/RWSlistCollectablesQueue.h"

#include <ctime>

// One product event, as the product-events table shows it.
class ZEVProductEvent : public ZEVCollectable {
public:
    static const int IdentifierSize = 9;      // room, terminator included
    static const int DescriptionSize = 1023;  // room, terminator included
    static const int NameSize = 256;          // room for file and function names

    ZEVProductEvent();
    ZEVProductEvent(const ZEVTime& time, const char* file, const char* function, int line,
                    int severity, const char* text);
    ZEVProductEvent(const ZEVProductEvent& other) = default;
    ZEVProductEvent& operator=(const ZEVProductEvent& other) = default;
    RWCollectable* copy() const override { return new ZEVProductEvent(*this); }

    const ZEVTime& getTime() const { return time; }
    const char* getFile() const { return file; }
    const char* getFunction() const { return function; }
    int getLine() const { return line; }
    int getSeverity() const { return severity; }
    // The message identifier: the first blank-separated word of the text.
    const char* getIdentifier() const { return identifier; }
    // The rest of the text's first line.
    const char* getDescription() const { return description; }

private:
    ZEVTime time;
    char file[NameSize];
    char function[NameSize];
    int line;
    int severity;
    char identifier[IdentifierSize];
    char description[DescriptionSize];
};

class ZEVProductEventCollector : public ZEVMemoryManager {
public:
    // Pushes one event as a row of the product-events table; OK when it went out.
    typedef ZEVReturnCode (*PushHook)(const ZEVProductEvent& event, void* user);

    static const int MaxPending = 100;
    static const int DefaultMaxSamples = 20;

    ZEVProductEventCollector();
    ~ZEVProductEventCollector() override;
    ZEVProductEventCollector(const ZEVProductEventCollector&) = delete;
    ZEVProductEventCollector& operator=(const ZEVProductEventCollector&) = delete;

    ZEVReturnCode postProductEvent(const char* file, const char* function, const int line,
                                   const std::tm* time, const int severity, const char* text);
    void setMaxSamples(int bound);
    // Pushes the waiting events, oldest first, until one fails (it and the later ones go
    // on waiting); the agent calls it once the tables exist.
    ZEVReturnCode releasePendingSamples();
    int getMaxSamples() const { return maxSamples; }
    // Null takes the table away again: pushes fail and events wait.
    void setPushHook(PushHook hook, void* user);

    int pendingEntries();
    int historyEntries();
    // Calls fn for each history event, oldest first, under the collector's lock.
    void forEachInHistory(void (*fn)(const ZEVProductEvent& event, void* user), void* user);

private:
    ZEVReturnCode push(const ZEVProductEvent& event) const;
    // Under samplesLock: pushes waiting events until one fails; answers the failure or OK.
    ZEVReturnCode pushPending();

    RWSlistCollectablesQueue history;
    RWSlistCollectablesQueue pending;
    ZEVMutex samplesLock;
    int maxSamples;
    PushHook pushHook;
    void* pushUser;
};
