#include "platform/services/TAV6.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

std::atomic<unsigned> TAV6_GenerationWord{1};
std::atomic<unsigned> TAV6_EntryWatch{TAV6_ENTRY_EXIT};

namespace {

constexpr unsigned kDefaultFlags = 0x80;

// Process-wide trace state. Allocated once and never freed, so that threads still tracing while
// the process exits never see it destroyed.
struct TraceState {
    std::mutex configMutex;  // flag table and generation
    std::map<std::string, unsigned> flags;
    unsigned defaultFlags = kDefaultFlags;

    std::mutex outputMutex;  // output descriptor, its losses and capture
    int fd = 2;
    // What the output refused (a full disk): the lines it did not take whole since it last took
    // one, why, and whether it ends inside a line.
    unsigned long long lostLines = 0;
    int lostError = 0;
    bool cutLine = false;
    bool capturing = false;
    std::vector<TAV6_CapturedLine> captured;
    std::string watchedText;
    TAV6_Watch watch;
};

std::string upper(const std::string& s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string trim(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Parses "*=0x80,ZEVCAGFR=0xC1" into the state (caller holds configMutex). Malformed entries are
// skipped: a bad trace setting must never stop the agent.
void parseSettings(TraceState& st, const char* settings) {
    st.flags.clear();
    st.defaultFlags = kDefaultFlags;
    if (!settings) return;
    std::string all(settings);
    std::size_t pos = 0;
    while (pos <= all.size()) {
        std::size_t comma = all.find(',', pos);
        if (comma == std::string::npos) comma = all.size();
        std::string entry = all.substr(pos, comma - pos);
        pos = comma + 1;
        std::size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        std::string name = upper(trim(entry.substr(0, eq)));
        std::string value = trim(entry.substr(eq + 1));
        if (name.empty() || value.empty()) continue;
        errno = 0;
        char* end = nullptr;
        unsigned long v = std::strtoul(value.c_str(), &end, 0);
        if (errno != 0 || !end || *end != '\0' || v > 0xFFFFFFFFul) continue;
        if (name == "*") {
            st.defaultFlags = static_cast<unsigned>(v);
        } else {
            st.flags[name] = static_cast<unsigned>(v);
        }
    }
}

// Writes what it can of data; answers how much, and sets `error` when that is not all.
std::size_t writeAll(int fd, const char* data, std::size_t len, int& error) {
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = ::write(fd, data + done, len - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return done;
        }
        if (n == 0) {
            error = EIO;
            return done;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void writeAll(int fd, const char* data, std::size_t len) {
    int error = 0;
    (void)writeAll(fd, data, len, error);  // nowhere left to report a failing trace
}

// Opens the trace file for appending. The trace may show what the agent holds, so the file
// is its user's alone: created 0600, an existing one narrowed to 0600, and a path that is
// not a regular file of this user (a planted link, a device, a pipe, another user's file)
// refused. Answers the descriptor, or -1 with the reason in `why`.
int openTraceFile(const char* file, const char** why) {
    // O_NONBLOCK keeps a planted pipe from holding the open until a reader comes.
    int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                    0600);
    if (fd < 0) {
        *why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = "it is not a regular file";
    } else if (st.st_uid != ::geteuid()) {
        *why = "it belongs to another user";
    } else if ((st.st_mode & 0777) != 0600 && ::fchmod(fd, 0600) != 0) {
        *why = "its mode cannot be narrowed to 0600";
    } else {
        ::fcntl(fd, F_SETFL, O_APPEND);
        return fd;
    }
    ::close(fd);
    return -1;
}

void openOutput(TraceState& st) {
    if (st.fd > 2) ::close(st.fd);
    st.fd = 2;
    // A cut line stays with the output it was cut in; lines lost are told in the next one.
    st.cutLine = false;
    const char* file = std::getenv("ZEV_TRACE_FILE");
    if (file && *file) {
        const char* why = "";
        int fd = openTraceFile(file, &why);
        if (fd >= 0) {
            st.fd = fd;
        } else {
            std::string line = "ZEV_TRACE_FILE ";
            line += file;
            line += " is not used (";
            line += why;
            line += "): tracing to standard error\n";
            writeAll(2, line.data(), line.size());
        }
    }
}

void replaceWatchBits(unsigned mask, unsigned bits) {
    unsigned current = TAV6_EntryWatch.load(std::memory_order_relaxed);
    while (!TAV6_EntryWatch.compare_exchange_weak(current, (current & ~mask) | (bits & mask),
                                                  std::memory_order_relaxed)) {
    }
}

// Tells traced functions whether any component now asks for entries and exits (caller holds
// configMutex, so settings and the bit change together).
void publishEntryExit(const TraceState& st) {
    bool wanted = (st.defaultFlags & TAV6_ENTRY_EXIT) != 0;
    for (const auto& entry : st.flags) wanted = wanted || (entry.second & TAV6_ENTRY_EXIT) != 0;
    replaceWatchBits(TAV6_ENTRY_EXIT, wanted ? TAV6_ENTRY_EXIT : 0);
}

void bumpGeneration() {
    unsigned next = TAV6_GenerationWord.load(std::memory_order_relaxed) + 1;
    if (next == 0) next = 1;
    TAV6_GenerationWord.store(next, std::memory_order_release);
}

TraceState& state() {
    static TraceState* st = [] {
        auto* s = new TraceState;
        parseSettings(*s, std::getenv("ZEV_TRACE"));
        openOutput(*s);
        publishEntryExit(*s);
        return s;
    }();
    return *st;
}

unsigned flagsLocked(TraceState& st, const char* component) {
    if (component) {
        auto it = st.flags.find(upper(component));
        if (it != st.flags.end()) return it->second;
    }
    return st.defaultFlags;
}

unsigned long long threadId() {
    thread_local unsigned long long tid = static_cast<unsigned long long>(::syscall(SYS_gettid));
    return tid;
}


struct PendingLine {
    const char* component;
    const char* function;
    int line;
    std::string text;
};

std::string prefix(const char* component, const char* function, int line, unsigned long long tid) {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tmv;
    ::localtime_r(&ts.tv_sec, &tmv);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", tmv.tm_year + 1900,
                  tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec,
                  ts.tv_nsec / 1000000L);
    std::string p(stamp);
    p += ' ';
    p += std::to_string(tid);
    p += ' ';
    p += component && *component ? component : "-";
    p += ' ';
    p += function && *function ? function : "-";
    p += ':';
    p += std::to_string(line);
    p += ' ';
    return p;
}

// Writes one line to the output (caller holds outputMutex). A full disk takes part of a line or
// none: the next line that goes out first ends a cut one and says, once, how many lines were
// lost, so that no line is glued to a stump and no loss goes unmarked.
void writeLine(TraceState& st, const std::string& line, unsigned long long tid) {
    std::string out;
    if (st.cutLine) out += '\n';
    std::size_t countEnd = out.size();
    if (st.lostLines != 0) {
        char text[160];
        std::snprintf(text, sizeof text, "%llu trace lines were lost: the trace output refused them (%s)\n",
                      st.lostLines, std::strerror(st.lostError));
        out += prefix("TAV6", "trace", 0, tid);
        out += text;
        countEnd = out.size();
    }
    if (out.empty()) {
        int error = 0;
        const std::size_t written = writeAll(st.fd, line.data(), line.size(), error);
        if (written == line.size()) return;
        st.cutLine = written > 0;
        ++st.lostLines;
        st.lostError = error;
        return;
    }
    out += line;
    int error = 0;
    const std::size_t written = writeAll(st.fd, out.data(), out.size(), error);
    if (written == out.size()) {
        st.cutLine = false;
        st.lostLines = 0;
        return;
    }
    if (written > 0) st.cutLine = out[written - 1] != '\n';
    if (written >= countEnd) st.lostLines = 0;
    ++st.lostLines;
    st.lostError = error;
}

// What takes this thread's lines instead of the output, while a TAV6_ThreadLines lives.
thread_local TAV6_LineTaker* threadTaker = nullptr;

// Emits lines as one group: nothing of another thread comes between them. Each line is one write.
void emit(const std::vector<PendingLine>& lines) {
    if (TAV6_LineTaker* take = threadTaker) {
        // What the taker traces itself goes to the output, not back into it.
        struct Restore {
            TAV6_LineTaker* taker;
            ~Restore() { threadTaker = taker; }
        } restore{take};
        threadTaker = nullptr;
        for (const PendingLine& l : lines) (*take)(l.text);
        return;
    }
    TraceState& st = state();
    unsigned long long tid = threadId();
    std::vector<std::string> full;
    full.reserve(lines.size());
    for (const PendingLine& l : lines) {
        full.push_back(prefix(l.component, l.function, l.line, tid) + l.text);
    }
    std::vector<TAV6_CapturedLine> watched;
    TAV6_Watch watch;
    {
        std::lock_guard<std::mutex> lock(st.outputMutex);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (st.capturing) {
                const PendingLine& l = lines[i];
                st.captured.push_back(TAV6_CapturedLine{l.component ? l.component : "",
                                                        l.function ? l.function : "", l.line, tid,
                                                        l.text, full[i]});
                if (st.watch && st.captured.back().text.find(st.watchedText) != std::string::npos)
                    watched.push_back(st.captured.back());
            } else {
                full[i] += '\n';
                writeLine(st, full[i], tid);
            }
        }
        if (!watched.empty()) watch = st.watch;
    }
    // Outside the lock: a watch may wait, and other threads trace meanwhile.
    for (const TAV6_CapturedLine& line : watched) watch(line);
}

std::string vformat(const char* format, va_list args) {
    if (!format) return std::string();
    char small[512];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    std::string text;
    if (static_cast<std::size_t>(n) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(n));
    } else {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(&text[0], text.size(), format, args);
        text.resize(static_cast<std::size_t>(n));
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

const char* componentOf(const TAV6_Block* block) {
    return block && block->unit ? block->unit->component : nullptr;
}
const char* functionOf(const TAV6_Block* block) { return block ? block->traceName : nullptr; }

}  // namespace

unsigned TAV6_Sync(TAV6_Block* block) {
    TraceState& st = state();
    std::lock_guard<std::mutex> lock(st.configMutex);
    unsigned generation = TAV6_GenerationWord.load(std::memory_order_acquire);
    unsigned flags = flagsLocked(st, componentOf(block));
    if (block) {
        block->cache.store((static_cast<unsigned long long>(generation) << 32) | flags,
                           std::memory_order_release);
    }
    return flags;
}

void TAV6_Event(TAV6_Block* block, int line, int kind, long long value) {
    char text[96];
    switch (kind) {
        case TAV6_EVENT_ENTRY:
            std::snprintf(text, sizeof text, "Entry");
            break;
        case TAV6_EVENT_EXIT:
            std::snprintf(text, sizeof text, "Exit");
            break;
        case TAV6_EVENT_EXIT_VALUE:
            std::snprintf(text, sizeof text, "Exit, result %lld (0x%llX)", value,
                          static_cast<unsigned long long>(value));
            break;
        default:
            std::snprintf(text, sizeof text, "Event %d", kind);
            break;
    }
    emit({PendingLine{componentOf(block), functionOf(block), line, text}});
}

void TAV6_VPrintf(TAV6_Block* block, int line, const char* format, va_list args) {
    emit({PendingLine{componentOf(block), functionOf(block), line, vformat(format, args)}});
}

void TAV6__Printf(TAV6_Block* block, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    TAV6_VPrintf(block, line, format, args);
    va_end(args);
}

void TAV6_VPrintfFor(const char* file, const char* function, int line, const char* format,
                     va_list args) {
    emit({PendingLine{file, function, line, vformat(format, args)}});
}

void TAV6__PrintfFor(const char* file, const char* function, int line, const char* format,
                     ...) {
    va_list args;
    va_start(args, format);
    TAV6_VPrintfFor(file, function, line, format, args);
    va_end(args);
}

void TAV6_Dump(TAV6_Block* block, int line, const void* address, std::size_t length,
               const char* title) {
    const char* component = componentOf(block);
    const char* function = functionOf(block);
    std::vector<PendingLine> lines;
    char head[96];
    std::snprintf(head, sizeof head, " (%zu bytes at %p)", length, address);
    lines.push_back(PendingLine{component, function, line, std::string(title ? title : "") + head});
    const auto* bytes = static_cast<const unsigned char*>(address);
    if (bytes) {
        static const char hex[] = "0123456789ABCDEF";
        for (std::size_t off = 0; off < length; off += 16) {
            std::size_t n = length - off < 16 ? length - off : 16;
            char offset[24];
            std::snprintf(offset, sizeof offset, "%08zX  ", off);
            std::string row(offset);
            for (std::size_t i = 0; i < 16; ++i) {
                if (i < n) {
                    row += hex[bytes[off + i] >> 4];
                    row += hex[bytes[off + i] & 0x0F];
                } else {
                    row += "  ";
                }
                if (i % 4 == 3) row += ' ';
            }
            row += " *";
            for (std::size_t i = 0; i < n; ++i) {
                unsigned char c = bytes[off + i];
                row += (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : '.';
            }
            row += '*';
            lines.push_back(PendingLine{component, function, line, row});
        }
    }
    emit(lines);
}

void TAV6_SetFlags(const char* component, unsigned flags) {
    if (!component) return;
    TraceState& st = state();
    std::lock_guard<std::mutex> lock(st.configMutex);
    std::string name = upper(component);
    if (name == "*") {
        st.defaultFlags = flags;
    } else {
        st.flags[name] = flags;
    }
    publishEntryExit(st);
    bumpGeneration();
}

void TAV6_Configure(const char* settings) {
    TraceState& st = state();
    std::lock_guard<std::mutex> lock(st.configMutex);
    parseSettings(st, settings);
    publishEntryExit(st);
    bumpGeneration();
}

void TAV6_Reload() {
    TraceState& st = state();
    {
        std::lock_guard<std::mutex> lock(st.outputMutex);
        openOutput(st);
    }
    std::lock_guard<std::mutex> lock(st.configMutex);
    parseSettings(st, std::getenv("ZEV_TRACE"));
    publishEntryExit(st);
    bumpGeneration();
}

unsigned TAV6_FlagsFor(const char* component) {
    TraceState& st = state();
    std::lock_guard<std::mutex> lock(st.configMutex);
    return flagsLocked(st, component);
}

std::vector<std::string> TAV6_Components() {
    TraceState& st = state();
    std::lock_guard<std::mutex> lock(st.configMutex);
    std::vector<std::string> names;
    names.reserve(st.flags.size());
    for (const auto& entry : st.flags) names.push_back(entry.first);
    return names;
}

void TAV6_SetEntryWatchBits(unsigned mask, unsigned bits) {
    replaceWatchBits(mask & ~TAV6_ENTRY_EXIT, bits);
}

unsigned TAV6_Generation() { return TAV6_GenerationWord.load(std::memory_order_acquire); }

void TAV6_CaptureStart() {
    TraceState& st = state();
    std::lock_guard<std::mutex> lock(st.outputMutex);
    st.captured.clear();
    st.capturing = true;
}

void TAV6_CaptureWatch(const std::string& needle, TAV6_Watch watch) {
    TraceState& st = state();
    std::lock_guard<std::mutex> lock(st.outputMutex);
    st.watchedText = needle;
    st.watch = std::move(watch);
}

std::vector<TAV6_CapturedLine> TAV6_CaptureStop() {
    TraceState& st = state();
    std::lock_guard<std::mutex> lock(st.outputMutex);
    st.capturing = false;
    st.watch = nullptr;
    st.watchedText.clear();
    std::vector<TAV6_CapturedLine> out;
    out.swap(st.captured);
    return out;
}

std::vector<TAV6_CapturedLine> TAV6_Captured() {
    TraceState& st = state();
    std::lock_guard<std::mutex> lock(st.outputMutex);
    return st.captured;
}

std::size_t TAV6_Capture::count(const std::string& needle) const {
    std::size_t n = 0;
    for (const TAV6_CapturedLine& l : lines()) {
        if (l.text.find(needle) != std::string::npos) ++n;
    }
    return n;
}

TAV6_ThreadLines::TAV6_ThreadLines(TAV6_LineTaker take) : take_(std::move(take)), before_(threadTaker) {
    threadTaker = &take_;
}

TAV6_ThreadLines::~TAV6_ThreadLines() { threadTaker = before_; }
