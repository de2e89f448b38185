// Function tracing for every unit of the agent.
//
// Each source file names its trace component once, at file scope:
//
//     ZEV_TRACE_UNIT("ZEVCTIME");
//
// and each traced function opens with one line that declares its static trace block and
// records entry and exit:
//
//     ZEV_ENTRY("ZEVTime::asString", ZEV_PUBLIC);
//
// Entry and exit go to the trace facility when flag 0x40 of the block is set, and to the
// calling thread's internal trace ring when the environment's internal-trace level holds
// the function's class. A function that returns a result records it on exit with
//
//     ZEV_RETURN(result);
//
// Other lines of the function use the block's flags:
//
//     ZEV_TRACE_FLOW("Time : %s", text);      // flag 0x01
//     ZEV_TRACE_DETAIL("Exception %i", rc);   // flag 0x10
//     ZEV_TRACE_ERROR("open failed: %s", e);  // flag 0x80
//     ZEV_TRACE_ALWAYS("Dump of ... follows");  // whatever the flags
//     ZEV_TRACE_DUMP(0x10, addr, len, "title");
//
// Formats are always constants; anything from data goes through "%s".
//
// Functions that the internal trace itself runs through (the thread table, the mutex, the
// recoverable thread's bookkeeping) use ZEV_ENTRY_TRACE_ONLY, which reports to the trace
// facility and never to the internal trace.
#pragma once

#include "platform/services/TAV6.h"

#include <atomic>
#include <type_traits>

// Function classes: which internal-trace levels record a function.
constexpr int ZEV_PUBLIC = 0x200;
constexpr int ZEV_RESTRICTED = 0x400;
constexpr int ZEV_PRIVATE = 0x800;
constexpr int ZEV_MINOR = 0x1000;

// Sets the function classes the internal trace records now (the environment's internal-trace
// level, 0 without an environment). They travel in the trace facility's entry watch word, which
// every traced function reads on entry.
void ZEVSetInternalTraceClasses(int classes);

// True while no traced function can record its entry or exit (the entry watch word is zero).
// Code with a faster road that leaves out traced steps takes it only then, so that what the
// trace and the internal trace record for the same settings stays the same.
inline bool ZEVEntryTraceQuiet() { return TAV6_EntryWatch.load(std::memory_order_relaxed) == 0; }

// While one lives, the functions its thread runs record nothing to the internal trace (the trace
// facility still gets their lines): for a thread of no agent's own that may run on while the
// agent's environment goes, and whose records the environment would keep nowhere. They nest.
class ZEVNoInternalTrace {
public:
    ZEVNoInternalTrace();
    ~ZEVNoInternalTrace();
    ZEVNoInternalTrace(const ZEVNoInternalTrace&) = delete;
    ZEVNoInternalTrace& operator=(const ZEVNoInternalTrace&) = delete;
};

// Records one function's entry and exit; declared by ZEV_ENTRY. Nearly every call has
// nothing to record: with the entry watch word at zero, entry and exit cost one load and
// one branch each, with no call.
class ZEVFunctionTrace {
public:
    ZEVFunctionTrace(TAV6_Block* block, int line, bool internalTrace = true)
        : traceBlock(block), exitLine(line) {
        const unsigned watch = TAV6_EntryWatch.load(std::memory_order_relaxed);
        if (watch != 0)
            recordEntry(watch, line, internalTrace);
    }
    ~ZEVFunctionTrace() {
        if (recording)
            recordExit();
    }
    ZEVFunctionTrace(const ZEVFunctionTrace&) = delete;
    ZEVFunctionTrace& operator=(const ZEVFunctionTrace&) = delete;

    // The block's current flag word.
    unsigned flags() const { return TAV6_Flags(traceBlock); }
    TAV6_Block* block() const { return traceBlock; }

    // Remembers the result so the exit record carries it; returns it unchanged.
    template <class T>
    T&& result(T&& value, int line) {
        using V = std::decay_t<T>;
        if (recording) {
            if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
                setResult(static_cast<long long>(value), line);
            } else if constexpr (std::is_pointer_v<V>) {
                setResult(static_cast<long long>(reinterpret_cast<std::uintptr_t>(value)), line);
            } else if constexpr (std::is_convertible_v<V, unsigned> && std::is_class_v<V>) {
                setResult(static_cast<long long>(static_cast<unsigned>(value)), line);
            } else {
                exitLine = line;
            }
        }
        return static_cast<T&&>(value);
    }

private:
    // Decides, from the block's flags and the watched classes, whether this call is recorded.
    void recordEntry(unsigned watch, int line, bool internalTrace);
    void recordExit();
    void setResult(long long value, int line) {
        resultValue = value;
        hasResult = true;
        exitLine = line;
    }

    TAV6_Block* traceBlock;
    // Valid while recording: the flags read at entry decide the exit record too.
    unsigned flagWord = 0;
    bool recording = false;
    bool internal = false;
    bool hasResult = false;
    long long resultValue = 0;
    int exitLine;
};

#define ZEV_TRACE_UNIT(component) TAV6_UNIT(component)

#define ZEV_ENTRY(name, cls)                                                                       \
    TAV6_FUNCTION(zevTraceBlock_, name, (cls));                                                    \
    ZEVFunctionTrace zevTrace_(&zevTraceBlock_, __LINE__)

// As ZEV_ENTRY, for a function of another unit record of the same file (TAV6_UnitAs).
#define ZEV_ENTRY_IN(unitRecord, name, cls)                                                        \
    TAV6_FUNCTION_IN(zevTraceBlock_, unitRecord, name, (cls));                                     \
    ZEVFunctionTrace zevTrace_(&zevTraceBlock_, __LINE__)

// As ZEV_ENTRY, with the function's trace block declared by TAV6_FUNCTION at file scope:
// for a function whose untraced quick road traces its lines through the same block.
#define ZEV_ENTRY_BLOCK(block)                                                                     \
    TAV6_Block& zevTraceBlock_ = (block);                                                          \
    ZEVFunctionTrace zevTrace_(&zevTraceBlock_, __LINE__)

#define ZEV_ENTRY_TRACE_ONLY(name, cls)                                                            \
    TAV6_FUNCTION(zevTraceBlock_, name, (cls));                                                    \
    ZEVFunctionTrace zevTrace_(&zevTraceBlock_, __LINE__, false)

#define ZEV_RETURN(value) return zevTrace_.result((value), __LINE__)

#define ZEV_TRACE_ON(bit) ((zevTrace_.flags() & (bit)) != 0)

#define ZEV_TRACE_IF(bit, ...)                                                                     \
    do {                                                                                           \
        if (ZEV_TRACE_ON(bit))                                                                     \
            TAV6_Printf(&zevTraceBlock_, __LINE__, __VA_ARGS__);                                   \
    } while (0)

#define ZEV_TRACE_FLOW(...) ZEV_TRACE_IF(TAV6_FLOW, __VA_ARGS__)
#define ZEV_TRACE_DETAIL(...) ZEV_TRACE_IF(TAV6_DETAIL, __VA_ARGS__)
#define ZEV_TRACE_ERROR(...) ZEV_TRACE_IF(TAV6_ERROR, __VA_ARGS__)
#define ZEV_TRACE_ALWAYS(...) TAV6_Printf(&zevTraceBlock_, __LINE__, __VA_ARGS__)

#define ZEV_TRACE_DUMP(bit, address, length, title)                                                \
    do {                                                                                           \
        if (ZEV_TRACE_ON(bit))                                                                     \
            TAV6_Dump(&zevTraceBlock_, __LINE__, (address), (length), (title));                    \
    } while (0)
