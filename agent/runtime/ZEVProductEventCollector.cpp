#include "agent/runtime/ZEVProductEventCollector.h"

#include "agent/runtime/ZEVTrace.h"

#include <cstring>

ZEV_TRACE_UNIT("ZEVCPEVC");

namespace {
void copyCut(char* target, std::size_t room, const char* source, std::size_t length) {
    if (length > room - 1)
        length = room - 1;
    std::memcpy(target, source, length);
    target[length] = 0;
}

void copyText(char* target, std::size_t room, const char* source) {
    copyCut(target, room, source ? source : "", source ? std::strlen(source) : 0);
}
}  // namespace

ZEVProductEvent::ZEVProductEvent() : time(0UL), line(0), severity(0) {
    file[0] = function[0] = identifier[0] = description[0] = 0;
}

ZEVProductEvent::ZEVProductEvent(const ZEVTime& eventTime, const char* fileName,
                                 const char* functionName, int lineNumber, int eventSeverity,
                                 const char* text)
    : time(eventTime), line(lineNumber), severity(eventSeverity) {
    copyText(file, sizeof file, fileName);
    copyText(function, sizeof function, functionName);
    identifier[0] = description[0] = 0;
    if (!text)
        return;
    // The identifier is the first blank-separated word, the description the rest of the
    // first line; both are cut to their room rather than overrunning it.
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* word = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
        ++p;
    copyCut(identifier, sizeof identifier, word, static_cast<std::size_t>(p - word));
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* rest = p;
    while (*p && *p != '\r' && *p != '\n')
        ++p;
    copyCut(description, sizeof description, rest, static_cast<std::size_t>(p - rest));
}

ZEVProductEventCollector::ZEVProductEventCollector()
    : maxSamples(DefaultMaxSamples), pushHook(nullptr), pushUser(nullptr) {}

ZEVProductEventCollector::~ZEVProductEventCollector() {
    history.clearAndDestroy();
    pending.clearAndDestroy();
}

void ZEVProductEventCollector::setMaxSamples(int bound) {
    ZEV_ENTRY("ZEVProductEventCollector::setMaxSamples", ZEV_PUBLIC);
    samplesLock.get();
    maxSamples = bound < 0 ? 0 : bound;
    while (static_cast<int>(history.entries()) > maxSamples)
        delete history.get();
    samplesLock.release();
}

void ZEVProductEventCollector::setPushHook(PushHook hook, void* user) {
    samplesLock.get();
    pushHook = hook;
    pushUser = user;
    samplesLock.release();
}

ZEVReturnCode ZEVProductEventCollector::push(const ZEVProductEvent& event) const {
    if (!pushHook)
        return ZEVReturnCode(ZEVReturnCode::DOVFrameworkErrorHandlingEvent);
    return pushHook(event, pushUser);
}

ZEVReturnCode ZEVProductEventCollector::postProductEvent(const char* file, const char* function,
                                                         const int line, const std::tm* time,
                                                         const int severity, const char* text) {
    ZEV_ENTRY("ZEVProductEventCollector::postProductEvent", ZEV_PUBLIC);
    ZEVTime stamp = time ? ZEVTime(time, RWZone::local()) : ZEVTime();
    ZEVProductEvent* event = new ZEVProductEvent(stamp, file, function, line, severity, text);
    if (!event)
        ZEV_RETURN(ZEVReturnCode(ZEVReturnCode::OutOfStorage));
    ZEVReturnCode rc;
    samplesLock.get();
    rc = pushPending();
    ZEVReturnCode newRc = push(*event);
    if (newRc.bad()) {
        rc = newRc;
        ZEVProductEvent* copy = new ZEVProductEvent(*event);
        if (copy) {
            pending.insert(copy);
            while (static_cast<int>(pending.entries()) > MaxPending)
                delete pending.get();
        }
    }
    history.insert(event);
    while (static_cast<int>(history.entries()) > maxSamples)
        delete history.get();
    samplesLock.release();
    ZEV_RETURN(rc);
}

ZEVReturnCode ZEVProductEventCollector::pushPending() {
    ZEVReturnCode rc;
    while (!pending.isEmpty()) {
        ZEVProductEvent* waiting = static_cast<ZEVProductEvent*>(pending.first());
        rc = push(*waiting);
        if (rc.bad())
            break;
        delete pending.get();
    }
    return rc;
}

ZEVReturnCode ZEVProductEventCollector::releasePendingSamples() {
    samplesLock.get();
    ZEVReturnCode rc = pushPending();
    samplesLock.release();
    return rc;
}

int ZEVProductEventCollector::pendingEntries() {
    samplesLock.get();
    int n = static_cast<int>(pending.entries());
    samplesLock.release();
    return n;
}

int ZEVProductEventCollector::historyEntries() {
    samplesLock.get();
    int n = static_cast<int>(history.entries());
    samplesLock.release();
    return n;
}

void ZEVProductEventCollector::forEachInHistory(void (*fn)(const ZEVProductEvent&, void*), void* user) {
    samplesLock.get();
    for (std::size_t i = 0; i < history.entries(); ++i)
        fn(*static_cast<ZEVProductEvent*>(history.at(i)), user);
    samplesLock.release();
}
