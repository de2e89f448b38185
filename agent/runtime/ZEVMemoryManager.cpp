#include "agent/runtime/ZEVMemoryManager.h"

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVException.h"
#include "agent/runtime/ZEVMutex.h"
#include "agent/runtime/ZEVThreadRecoveryEnvironmentElement.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEVUtilities.h"
#include "platform/rw/RWTime.h"
#include "platform/services/MOK6.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <strings.h>

ZEV_TRACE_UNIT("ZEVCMEMM");

struct ZEVMemoryManager::AllocPrefix {
    AllocPrefix* next;
    AllocPrefix* previous;
    std::size_t size;  // block size, prefix included
    std::int64_t time; // seconds since 1901, as RWTime counts them
    char component[32];
    char function[120];
};

const std::size_t ZEVMemoryManager::PrefixSize = (sizeof(ZEVMemoryManager::AllocPrefix) + 15) & ~std::size_t(15);

std::atomic<int> ZEVMemoryManager::HeapTrace(0);
ZEVMutex* ZEVMemoryManager::pHeapTraceMutex = nullptr;
ZEVMemoryManager::AllocPrefix* ZEVMemoryManager::pFirstAllocPrefix = nullptr;
std::atomic<std::size_t> ZEVMemoryManager::CurrentAllocation(0);
std::atomic<std::size_t> ZEVMemoryManager::HighWaterMark(0);

namespace {
// Set once the first allocation of the process has decided heap tracing.
std::atomic<bool> heapTraceDecided(false);
// True on the thread that is deciding, while it decides.
thread_local bool decidingHeapTrace = false;

void copyName(char* target, std::size_t size, const RWCString& source) {
    std::size_t length = source.length() < size - 1 ? source.length() : size - 1;
    std::memcpy(target, source.data(), length);
    target[length] = 0;
}

// Records exception 3 in the calling thread's current recovery element. The allocation
// operators cannot unwind (they are noexcept), so the caller sees the null result and the
// element tells its handler why.
void recordOutOfStorage() {
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    if (!environment)
        return;
    ZEVThreadRecoveryEnvironmentElement* element = environment->getCurrentRecoveryElement();
    if (!element)
        return;
    element->setException(ZEVException(ZEVReturnCode::OutOfStorage, 1, 0, ZEVException::MessageOnly,
                                       ZEVException::Error, ZEVException::Display));
}
}  // namespace

void ZEVMemoryManager::decideHeapTrace() {
    // The deciding thread allocates the trace mutex through operator new: that allocation
    // must not wait for the decision it is part of (HeapTrace is 2 then: it is untraced).
    if (decidingHeapTrace)
        return;
    // Every other thread waits until the decision is made. A block handed out untraced
    // while HeapTrace is still 2 would be freed as a traced one once it turns 1, through
    // a prefix that was never there.
    static std::once_flag once;
    std::call_once(once, [] {
        decidingHeapTrace = true;
        HeapTrace.store(2, std::memory_order_release);
        const char* value = MOK6_GetEnv("ZEV_HEAP_DEBUG", "NO");
        if (value && strcasecmp(value, "YES") == 0) {
            ZEVMutex* traceMutex = new ZEVMutex;
            AllocPrefix* head = static_cast<AllocPrefix*>(std::calloc(1, sizeof(AllocPrefix)));
            if (traceMutex && head) {
                head->next = head;
                head->previous = head;
                pHeapTraceMutex = traceMutex;
                pFirstAllocPrefix = head;
                HeapTrace.store(1, std::memory_order_release);
            } else {
                delete traceMutex;
                std::free(head);
            }
        }
        decidingHeapTrace = false;
        heapTraceDecided.store(true, std::memory_order_release);
    });
}

void ZEVMemoryManager::addToCounters(std::size_t size) {
    std::size_t now = CurrentAllocation.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t mark = HighWaterMark.load(std::memory_order_relaxed);
    while (now > mark && !HighWaterMark.compare_exchange_weak(mark, now, std::memory_order_relaxed)) {
    }
}

void* ZEVMemoryManager::operator new(std::size_t size) noexcept {
    if (!heapTraceDecided.load(std::memory_order_acquire))
        decideHeapTrace();
    bool tracing = HeapTrace.load(std::memory_order_acquire) == 1;
    std::size_t total = size;
    if (tracing) {
        // A size that cannot take the prefix fails like any other allocation.
        if (size > SIZE_MAX - PrefixSize) {
            recordOutOfStorage();
            return nullptr;
        }
        total = size + PrefixSize;
    }
    void* block = std::malloc(total == 0 ? 1 : total);
    if (!block) {
        recordOutOfStorage();
        return nullptr;
    }
    if (tracing) {
        AllocPrefix* prefix = static_cast<AllocPrefix*>(block);
        prefix->size = total;
        prefix->time = static_cast<std::int64_t>(RWTime().seconds());
        prefix->component[0] = 0;
        prefix->function[0] = 0;
        ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
        if (environment) {
            RWCString file;
            RWCString function;
            if (environment->getSourceFileAndFunctionName(file, function, 0)) {
                copyName(prefix->component, sizeof prefix->component, file);
                copyName(prefix->function, sizeof prefix->function, function);
            }
        }
        pHeapTraceMutex->get();
        prefix->next = pFirstAllocPrefix->next;
        prefix->previous = pFirstAllocPrefix;
        pFirstAllocPrefix->next->previous = prefix;
        pFirstAllocPrefix->next = prefix;
        pHeapTraceMutex->release();
        block = static_cast<char*>(block) + PrefixSize;
    }
    addToCounters(total);
    return block;
}

void ZEVMemoryManager::operator delete(void* block, std::size_t size) noexcept {
    if (!block)
        return;
    if (HeapTrace.load(std::memory_order_acquire) == 1) {
        AllocPrefix* prefix = reinterpret_cast<AllocPrefix*>(static_cast<char*>(block) - PrefixSize);
        pHeapTraceMutex->get();
        prefix->previous->next = prefix->next;
        prefix->next->previous = prefix->previous;
        pHeapTraceMutex->release();
        std::free(prefix);
        size += PrefixSize;
    } else {
        std::free(block);
    }
    // One subtraction on the common road. A release of more than is counted (a size given
    // wrong) would take the counter below 0: the excess is given back, so it settles at 0.
    const std::size_t before = CurrentAllocation.fetch_sub(size, std::memory_order_relaxed);
    if (before < size) CurrentAllocation.fetch_add(size - before, std::memory_order_relaxed);
}

void ZEVMemoryManager::displayMemoryUse() {
    ZEV_ENTRY("ZEVMemoryManager::displayMemoryUse", ZEV_PUBLIC);
    ZEV_TRACE_ALWAYS("The current amount of memory in use is %zu", currentAllocation());
    ZEV_TRACE_ALWAYS("The high water amount of memory used is %zu", highWaterMark());
    if (ZEV_TRACE_ON(TAV6_FLOW))
        heapWalk();
}

void ZEVMemoryManager::heapWalk() {
    ZEV_ENTRY("ZEVMemoryManager::heapWalk", ZEV_PRIVATE);
    if (HeapTrace.load(std::memory_order_acquire) != 1)
        return;
    ZEV_TRACE_ALWAYS("Contents of configuration heap follows:");
    pHeapTraceMutex->get();
    for (AllocPrefix* prefix = pFirstAllocPrefix->previous; prefix != pFirstAllocPrefix;
         prefix = prefix->previous) {
        RWCString when = RWTime(static_cast<unsigned long>(prefix->time)).asString();
        ZEV_TRACE_ALWAYS("%zu bytes of storage allocated at %s by %s : %s", prefix->size, when.data(),
                         prefix->component, prefix->function);
        std::size_t userSize = prefix->size - PrefixSize;
        int shown = static_cast<int>(userSize < 64 ? userSize : 64);
        char title[64];
        std::snprintf(title, sizeof title, "%i bytes displayed from this allocation", shown);
        SnapHex(reinterpret_cast<unsigned char*>(prefix) + PrefixSize, shown, title, nullptr);
    }
    pHeapTraceMutex->release();
    ZEV_TRACE_ALWAYS("End contents of configuration heap");
}
