/*
 * Keeps one process-wide message catalogue and fills callers' buffers with its texts. puxmsom
 * reads and parses the file outside any lock, then swaps the new map in under the exclusive lock
 * and hands out a fresh token. puxmsrm looks texts up under the shared lock, so retrievals run
 * side by side. puxmscm empties the map only when given the current token. Before the first open,
 * and after a close, puxmsrm still fills a valid buffer, with the fallback built by withoutText.
 * Tokens count up from 1, so a handle from an earlier open no longer closes anything.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "platform/services/pux.h"

namespace {

// A catalogue is a few hundred lines; anything far larger is not one.
constexpr long long kMaxCatalogueBytes = 16ll * 1024 * 1024;

// The process-wide open catalogue. Never destroyed, so that late retrievals at exit stay safe.
struct Catalogue {
    // Taken exclusively by puxmsom and puxmscm and shared by puxmsrm, so an open or close waits
    // for running retrievals and never swaps the map under one.
    std::shared_mutex mutex;
    bool open = false;
    // Zero until the first open; puxmscm compares the handle's bytes with this value.
    unsigned long long token = 0;     // what the open handle holds
    unsigned long long nextToken = 1;
    std::unordered_map<std::string, std::string> texts;  // identifier -> text after the blank
};

Catalogue& catalogue() {
    // A function-local static is initialised once even when several threads make the first call
    // together, so all callers share one Catalogue.
    static Catalogue* c = new Catalogue;
    return *c;
}

// Fails on an open error, on anything but a regular file, on a stat size above the limit, on a
// read error, or when the bytes read pass the limit; the second size check covers a file that
// grows after fstat. A read interrupted by a signal is retried.
bool readFile(const std::string& path, std::string& data) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxCatalogueBytes;
    char buf[4096];
    while (ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        if (data.size() > static_cast<std::size_t>(kMaxCatalogueBytes)) ok = false;
    }
    ::close(fd);
    return ok;
}

// Returns false only when the file cannot be read; malformed lines still load, so any readable
// file of size within the limit opens.
bool load(const std::string& path, std::unordered_map<std::string, std::string>& texts) {
    std::string data;
    if (!readFile(path, data)) return false;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t nl = data.find('\n', pos);
        if (nl == std::string::npos) nl = data.size();
        std::string line = data.substr(pos, nl - pos);
        pos = nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // A line without a blank becomes an identifier with empty text; in "ZEV0007I  x" the
        // second blank is kept as the first character of the text.
        std::size_t blank = line.find(' ');
        std::string id = line.substr(0, blank);
        std::string text = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        texts.emplace(id, text);  // the first line of an identifier wins
    }
    return true;
}

// %1..%10 become the parameters, %% a percent sign; any other '%' stays as it is.
std::string substitute(const std::string& text, const char* const parms[10]) {
    std::string out;
    out.reserve(text.size() + 64);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A '%' as the last character has no partner and is copied as it is.
        if (c != '%' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        char d = text[i + 1];
        if (d == '%') {
            out += '%';
            ++i;
        } else if (d >= '1' && d <= '9') {
            int n = d - '0';
            std::size_t used = 1;
            // "%10" takes parameter 10 and "%12" takes parameter 1 followed by a literal 2; a "%1"
            // directly followed by '0' always reads as %10.
            if (n == 1 && i + 2 < text.size() && text[i + 2] == '0') {
                n = 10;
                used = 2;
            }
            // A parameter beyond numParms is null here and becomes nothing.
            const char* p = parms[n - 1];
            if (p) out += p;
            i += used;
        } else {
            out += '%';
        }
    }
    return out;
}

// A message the catalogue cannot give still reaches its reader: its identifier, why its text is
// missing, and each parameter quoted, so that an empty one shows too.
std::string withoutText(const char* id, int status, int numParms, const char* const parms[10]) {
    // Example: identifier ZEV0007I, no catalogue open, numParms 2 with "a" and an empty parameter
    // gives: ZEV0007I (no text: the message catalogue is not open) "a" "".
    std::string out = id;
    out += status == PUX_NOT_OPEN ? " (no text: the message catalogue is not open)"
                                  : " (no text: not in the message catalogue)";
    for (int i = 0; i < 10 && i < numParms; ++i) {
        out += " \"";
        if (parms[i]) out += parms[i];
        out += '"';
    }
    return out;
}

}  // namespace

int puxmsom(const char* path, int pathLength, void* handle) {
    if (!path || pathLength <= 0 || !handle) return PUX_BAD_ARGUMENT;
    // strnlen stops at the first zero byte within pathLength, so a zero-terminated path passed
    // with a larger length opens the same file.
    std::string p(path, ::strnlen(path, static_cast<std::size_t>(pathLength)));
    std::unordered_map<std::string, std::string> texts;
    // A failed load returns before taking the lock, so a catalogue already open stays open and its
    // handle stays valid.
    if (!load(p, texts)) return PUX_CANNOT_OPEN;
    Catalogue& c = catalogue();
    std::unique_lock<std::shared_mutex> lock(c.mutex);
    // The old map goes into the local `texts`; the lock, declared later, is released first on
    // return, so the old map is freed outside the lock.
    c.texts.swap(texts);
    c.open = true;
    c.token = c.nextToken++;
    // The caller keeps these bytes and passes their address to puxmscm.
    std::memcpy(handle, &c.token, sizeof c.token);
    return PUX_OK;
}

int puxmsrm(const char* id, PUX_Desc* text, PUX_Desc* /*work*/, int numParms, const char* p1,
            const char* p2, const char* p3, const char* p4, const char* p5, const char* p6,
            const char* p7, const char* p8, const char* p9, const char* p10) {
    if (!text || !text->buffer) return PUX_BAD_ARGUMENT;
    // Cleared before the id check, so a call refused for a null id leaves an empty text.
    text->length = 0;
    if (!id) return PUX_BAD_ARGUMENT;
    const char* all[10] = {p1, p2, p3, p4, p5, p6, p7, p8, p9, p10};
    const char* parms[10] = {};
    // Only the first numParms parameters are used; a zero or negative count uses none.
    for (int i = 0; i < 10 && i < numParms; ++i) parms[i] = all[i];

    std::string result;
    int status = PUX_OK;
    {
        Catalogue& c = catalogue();
        std::shared_lock<std::shared_mutex> lock(c.mutex);
        // The result is built while the lock is held because it->second refers into a map that a
        // concurrent puxmsom could replace.
        auto it = c.open ? c.texts.find(id) : c.texts.end();
        if (it != c.texts.end())
            result = it->first + ' ' + substitute(it->second, parms);
        else
            status = c.open ? PUX_UNKNOWN_ID : PUX_NOT_OPEN;
    }
    if (status != PUX_OK) result = withoutText(id, status, numParms, parms);
    // Example: capacity 10 and a 14-byte result copy 10 bytes, set length 10 and add no zero;
    // capacity 20 copies 14 bytes and puts the zero at offset 14.
    std::size_t n = result.size() < text->capacity ? result.size() : text->capacity;
    std::memcpy(text->buffer, result.data(), n);
    if (n < text->capacity) text->buffer[n] = '\0';
    text->length = static_cast<std::uint16_t>(n);
    return status;
}

int puxmscm(void* handle) {
    if (!handle) return PUX_BAD_ARGUMENT;
    unsigned long long token = 0;
    std::memcpy(&token, handle, sizeof token);
    Catalogue& c = catalogue();
    std::unique_lock<std::shared_mutex> lock(c.mutex);
    // A handle from an earlier open, or a second close with the current one, is refused with
    // PUX_BAD_HANDLE.
    if (!c.open || token != c.token) return PUX_BAD_HANDLE;
    c.open = false;
    c.texts.clear();
    return PUX_OK;
}
