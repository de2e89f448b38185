// Trace facility stand-in.
//
// Every traced function owns one static trace block (TAV6_Block) that points at its unit's record
// (TAV6_Unit: source file, compile date and time, trace component). A block caches the flag word of
// its component together with the generation it was read at; whenever the flags of any component
// change, the process-wide generation word is bumped and every block re-reads its flags on next use.
//
// Flags per component come from ZEV_TRACE, e.g. "*=0x80,ZEVCAGFR=0xC1" ("*" is the default for
// components not named; without ZEV_TRACE the default is 0x80). Bits: 0x01 flow, 0x10 detail,
// 0x40 entry/exit, 0x80 error lines (other bits are free for callers).
//
// Output goes to the file named by ZEV_TRACE_FILE (appended) or to standard error. Each line is
// written with one write() and looks like
//     2024-05-01 13:05:09.123 48211 ZEVCTIME ZEVTime::extract:187 text
// (local time stamp, numeric kernel thread id, component, function, source line, text).
//
// TAV6_Printf, TAV6_Event and TAV6_Dump always write: the caller tests the flags first, which is
// what lets "whatever the trace flags" lines use the same calls. Formats must be constants; data
// goes through "%s" (the format attribute lets the compiler hold callers to that).
//
// TAV6_UNIT and TAV6_FUNCTION belong in .cpp files: the unit record is private to its file.
//
// Usage:
//     TAV6_UNIT("ZEVCTIME");                       // once, at file scope
//     void f() {
//         TAV6_FUNCTION(tb, "ZEVTime::extract", 0x200);
//         unsigned flags = TAV6_Flags(&tb);
//         if (flags & 0x40) TAV6_Event(&tb, __LINE__, 0);
//         if (flags & 0x10) TAV6_Printf(&tb, __LINE__, "Time : %s", text);
//     }
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Record of one source unit (type word 0x190, flags 0x8000 as the facility defines them).
struct TAV6_Unit {
    unsigned type;
    unsigned flags;
    const char* sourceFile;
    unsigned sourceFileLength;
    const char* compileDate;
    unsigned compileDateLength;
    const char* compileTime;
    unsigned compileTimeLength;
    const char* component;
    unsigned componentLength;
};

// Static per-function trace block. `cache` keeps the cached generation (high 32 bits) and the cached
// flag word (low 32 bits) in one atomic word, so a reader never pairs the flags of one generation
// with another generation.
struct TAV6_Block {
    const TAV6_Unit* unit;
    const char* traceName;
    unsigned traceNameLength;
    int firstLine;
    const std::atomic<unsigned>* generationWord;
    unsigned functionClass;  // 0x200 public, 0x400 restricted, 0x800 private, 0x1000 minor
    std::atomic<unsigned long long> cache;
};

// The generation word every unit's blocks point at. Starts at 1 and never becomes 0, so a fresh
// block (cached generation 0) always syncs first.
extern std::atomic<unsigned> TAV6_GenerationWord;

constexpr unsigned TAV6_FLOW = 0x01;
constexpr unsigned TAV6_DETAIL = 0x10;
constexpr unsigned TAV6_ENTRY_EXIT = 0x40;
constexpr unsigned TAV6_ERROR = 0x80;

// Event kinds of TAV6_Event.
constexpr int TAV6_EVENT_ENTRY = 0;
constexpr int TAV6_EVENT_EXIT_VALUE = 1;
constexpr int TAV6_EVENT_EXIT = 2;

// Read by every traced function on entry, before anything else: zero when nothing can want its
// entry and exit recorded. TAV6_ENTRY_EXIT is set while any component's flag word (the default
// included) holds that bit, and before the settings are first read; the other bits belong to
// callers that record entries of their own (TAV6_SetEntryWatchBits).
extern std::atomic<unsigned> TAV6_EntryWatch;
// Replaces the caller bits under `mask` (TAV6_ENTRY_EXIT excluded) by those of `bits`.
void TAV6_SetEntryWatchBits(unsigned mask, unsigned bits);

// Reads the current flag word of the block's component, stores it with the current generation in
// the block's cache and returns it.
unsigned TAV6_Sync(TAV6_Block* block);

// The block's flags: the cached word while the generation is unchanged, else TAV6_Sync.
inline unsigned TAV6_Flags(TAV6_Block* block) {
    unsigned long long c = block->cache.load(std::memory_order_acquire);
    if (static_cast<unsigned>(c >> 32) != block->generationWord->load(std::memory_order_acquire)) {
        return TAV6_Sync(block);
    }
    return static_cast<unsigned>(c);
}
inline unsigned TAV6_CachedFlags(const TAV6_Block* block) {
    return static_cast<unsigned>(block->cache.load(std::memory_order_acquire));
}
inline unsigned TAV6_CachedGeneration(const TAV6_Block* block) {
    return static_cast<unsigned>(block->cache.load(std::memory_order_acquire) >> 32);
}

// Entry (kind 0), exit (kind 2) or exit with a result (kind 1, `value`). One line each.
void TAV6_Event(TAV6_Block* block, int line, int kind, long long value = 0);

// One trace line. Trailing CR/LF of the formatted text are dropped (the line gets its own end).
// TAV6_Printf only takes a string literal as its format: text from data must go through "%s".
#define TAV6_Printf(block, line, format, ...) \
    TAV6__Printf((block), (line), "" format, ##__VA_ARGS__)
void TAV6__Printf(TAV6_Block* block, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void TAV6_VPrintf(TAV6_Block* block, int line, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Hex dump of `length` bytes at `address` under `title` (printed as it is, never as a format).
// The title line and the data lines are written together, not interleaved with other threads.
void TAV6_Dump(TAV6_Block* block, int line, const void* address, std::size_t length,
               const char* title);

// One trace line attributed to a place given at run time: `file` stands in the component column,
// `function` and `line` in theirs. Used where a line is written on behalf of a caller (message log,
// component trace).
// Its format, too, is a string literal.
#define TAV6_PrintfFor(file, function, line, format, ...) \
    TAV6__PrintfFor((file), (function), (line), "" format, ##__VA_ARGS__)
void TAV6__PrintfFor(const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void TAV6_VPrintfFor(const char* file, const char* function, int line, const char* format,
                     va_list args) __attribute__((format(printf, 4, 0)));

// ---- Configuration (tests and diagnostics) ----------------------------------------------------

// Sets the flags of one component ("*" = the default); bumps the generation.
void TAV6_SetFlags(const char* component, unsigned flags);
// Replaces every flag setting with a ZEV_TRACE-style text (null = "*=0x80"); bumps the generation.
void TAV6_Configure(const char* settings);
// Reads ZEV_TRACE and ZEV_TRACE_FILE again; bumps the generation.
void TAV6_Reload();
// The flag word currently configured for a component.
unsigned TAV6_FlagsFor(const char* component);
// The components that have a flag setting of their own (upper case; "*" not among them). Every
// other component follows "*".
std::vector<std::string> TAV6_Components();
// The current generation word.
unsigned TAV6_Generation();

// ---- In-memory capture (tests) ----------------------------------------------------------------

struct TAV6_CapturedLine {
    std::string component;  // or the file given to TAV6_PrintfFor
    std::string function;
    int line;
    unsigned long long threadId;
    std::string text;  // the formatted text alone
    std::string full;  // the whole line as it would have been written, without the line end
};

// While a capture is active, lines go to memory instead of the output.
void TAV6_CaptureStart();
std::vector<TAV6_CapturedLine> TAV6_CaptureStop();
std::vector<TAV6_CapturedLine> TAV6_Captured();
// While the capture is active, `watch` is called for each captured line whose text contains
// `needle`, on the thread that traced it, once the line is captured and outside the trace's
// own lock: a test can act at the very moment a line is written, however late its own thread
// runs. One watch at a time (a new one replaces it); the capture's stop removes it.
using TAV6_Watch = std::function<void(const TAV6_CapturedLine&)>;
void TAV6_CaptureWatch(const std::string& needle, TAV6_Watch watch);

// RAII capture for tests.
class TAV6_Capture {
public:
    TAV6_Capture() { TAV6_CaptureStart(); }
    ~TAV6_Capture() { TAV6_CaptureStop(); }
    TAV6_Capture(const TAV6_Capture&) = delete;
    TAV6_Capture& operator=(const TAV6_Capture&) = delete;
    std::vector<TAV6_CapturedLine> lines() const { return TAV6_Captured(); }
    // Number of captured lines whose text contains `needle`.
    std::size_t count(const std::string& needle) const;
    void watch(const std::string& needle, TAV6_Watch onLine) { TAV6_CaptureWatch(needle, std::move(onLine)); }
};

// ---- Lines of one thread taken by the caller ----------------------------------------------------

// While a TAV6_ThreadLines lives, every line its thread traces goes to `take` (the formatted text
// alone, as TAV6_CapturedLine::text gives it) and nowhere else: not to the output, not to a
// capture. Other threads trace as before. A line traced from within `take` goes to the output.
// They nest: the innermost takes the lines, and its end gives them back to the one before.
using TAV6_LineTaker = std::function<void(const std::string& text)>;
class TAV6_ThreadLines {
public:
    explicit TAV6_ThreadLines(TAV6_LineTaker take);
    ~TAV6_ThreadLines();
    TAV6_ThreadLines(const TAV6_ThreadLines&) = delete;
    TAV6_ThreadLines& operator=(const TAV6_ThreadLines&) = delete;

private:
    TAV6_LineTaker take_;
    TAV6_LineTaker* before_;
};

// ---- Declaration helpers -----------------------------------------------------------------------

constexpr unsigned TAV6_Length(const char* s) {
    return s ? static_cast<unsigned>(std::char_traits<char>::length(s)) : 0u;
}

// At file scope, once per source file: the unit record of this file.
#define TAV6_UNIT(component)                                                                     \
    namespace {                                                                                  \
    [[maybe_unused]] constexpr TAV6_Unit TAV6_ThisUnit = {                                       \
        0x190u, 0x8000u, __FILE__, TAV6_Length(__FILE__), __DATE__, TAV6_Length(__DATE__),       \
        __TIME__, TAV6_Length(__TIME__), component, TAV6_Length(component)};                     \
    }

// A unit record of the same source file traced under another component: for a file that
// holds the functions of two units (a null component keeps the unit's own).
constexpr TAV6_Unit TAV6_UnitAs(const TAV6_Unit& unit, const char* component) {
    TAV6_Unit other = unit;
    if (component) {
        other.component = component;
        other.componentLength = TAV6_Length(component);
    }
    return other;
}

// Inside a function: its static trace block `var`, named `name`, of function class `cls`.
#define TAV6_FUNCTION(var, name, cls) TAV6_FUNCTION_IN(var, TAV6_ThisUnit, name, cls)
// The same in the unit record `unitRecord` of this file.
#define TAV6_FUNCTION_IN(var, unitRecord, name, cls)                                             \
    static TAV6_Block var = {&(unitRecord), name, TAV6_Length(name), __LINE__,                   \
                             &TAV6_GenerationWord, (cls), {0ull}}
