/*
 * Holds the three seams as process-wide statics: each text source in an atomic, and the push hook
 * with its user pointer behind one mutex. A getter calls its source, or answers an empty RWCString
 * when none is set. Push copies the hook and user under the mutex, then calls the hook after
 * releasing it.
 */
#include "agent/events/ZEVLogFileAgentLink.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<ZEVLogFileAgentLink::TextSource> versionSource{nullptr};
std::atomic<ZEVLogFileAgentLink::TextSource> dateFormatSource{nullptr};

// The hook and its user change together, so they are read and written under one mutex.
std::mutex pushMutex;
ZEVLogFileAgentLink::PushHook pushHook = nullptr;
void* pushUser = nullptr;

RWCString read(const std::atomic<ZEVLogFileAgentLink::TextSource>& source) {
    ZEVLogFileAgentLink::TextSource fn = source.load(std::memory_order_acquire);
    return fn ? fn() : RWCString();
}
}  // namespace

void ZEVLogFileAgentLink::setVersionSource(TextSource source) {
    versionSource.store(source, std::memory_order_release);
}

void ZEVLogFileAgentLink::setDateFormatSource(TextSource source) {
    dateFormatSource.store(source, std::memory_order_release);
}

void ZEVLogFileAgentLink::setPushHook(PushHook hook, void* user) {
    std::lock_guard<std::mutex> hold(pushMutex);
    pushHook = hook;
    pushUser = user;
}

RWCString ZEVLogFileAgentLink::getWASVersion() { return read(versionSource); }

RWCString ZEVLogFileAgentLink::getLogScanDateFormat() { return read(dateFormatSource); }

ZEVReturnCode ZEVLogFileAgentLink::push(const ZEVLogEventSample& event,
                                        const ZEVApplicationServer* server) {
    PushHook hook;
    void* user;
    {
        std::lock_guard<std::mutex> hold(pushMutex);
        hook = pushHook;
        user = pushUser;
    }
    // Because the mutex is released before the call, a hook may itself call setPushHook without
    // deadlocking; without a hook the default-constructed code is the answer.
    return hook ? hook(event, server, user) : ZEVReturnCode();
}
