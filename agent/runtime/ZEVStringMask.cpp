#include "agent/runtime/ZEVStringMask.h"

#include "agent/runtime/ZEVCollectableString.h"
#include "agent/runtime/ZEVTrace.h"

#include <cctype>
#include <cstring>
#include <vector>

ZEV_TRACE_UNIT("ZEVCMASK");

namespace {
bool sameChars(const char* subject, const char* literal, std::size_t n, bool ignoreCase) {
    if (!ignoreCase)
        return std::memcmp(subject, literal, n) == 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(subject[i])) !=
            std::tolower(static_cast<unsigned char>(literal[i])))
            return false;
    }
    return true;
}
}  // namespace

ZEVStringMask::ZEVStringMask(const char* mask, _CaseSensitivity caseSensitivity)
    : caseSensitivity_(caseSensitivity) {
    ZEV_ENTRY("ZEVStringMask constructor", ZEV_PRIVATE);
    *this = mask;
}

ZEVStringMask::ZEVStringMask(const ZEVStringMask& other)
    : ZEVCollectable(other), caseSensitivity_(CaseSensitive) {
    ZEV_ENTRY("ZEVStringMask copy constructor", ZEV_PRIVATE);
    *this = other;
}

ZEVStringMask::~ZEVStringMask() {
    ZEV_ENTRY("ZEVStringMask destructor", ZEV_PRIVATE);
    destroySegments();
}

ZEVStringMask& ZEVStringMask::operator=(const ZEVStringMask& other) {
    ZEV_ENTRY("ZEVStringMask assignment", ZEV_PRIVATE);
    if (this != &other) {
        caseSensitivity_ = other.caseSensitivity_;
        *this = other.mask_.data();
    }
    return *this;
}

ZEVStringMask& ZEVStringMask::operator=(const char* mask) {
    ZEV_ENTRY("ZEVStringMask assignment from string", ZEV_PRIVATE);
    mask_ = mask ? mask : "";
    // Cutting the text here, not at the first match, keeps every match read-only, so masks
    // shared between threads (the authorised-user lists) need no lock.
    buildMaskSegments();
    return *this;
}

int ZEVStringMask::operator==(const ZEVStringMask& other) const {
    ZEV_ENTRY("ZEVStringMask comparison", ZEV_PRIVATE);
    ZEV_RETURN(mask_ == other.mask_ ? 1 : 0);
}

int ZEVStringMask::operator==(const char* subject) const {
    ZEV_ENTRY("ZEVStringMask comparison", ZEV_PRIVATE);
    if (mask_.isNull())
        ZEV_RETURN(0);
    ZEV_RETURN(matchesSegments(subject, 0));
}

int ZEVStringMask::containsGenericMaskChars(const char* text) {
    ZEV_ENTRY("ZEVStringMask::containsGenericMaskChars", ZEV_PRIVATE);
    if (!text)
        ZEV_RETURN(0);
    ZEV_RETURN(std::strcspn(text, "*?") < std::strlen(text) ? 1 : 0);
}

void ZEVStringMask::destroySegments() {
    segments_.clearAndDestroy();
}

void ZEVStringMask::buildMaskSegments() {
    ZEV_ENTRY("ZEVStringMask::buildMaskSegments", ZEV_PRIVATE);
    destroySegments();
    const char* text = mask_.data();
    std::size_t length = mask_.length();
    std::size_t pos = 0;
    while (pos < length) {
        std::size_t run = 1;
        if (text[pos] != '*' && text[pos] != '?') {
            while (pos + run < length && text[pos + run] != '*' && text[pos + run] != '?')
                ++run;
        }
        segments_.insert(new ZEVCollectableString(RWCString(text + pos, run)));
        pos += run;
    }
}

const char* ZEVStringMask::segmentText(std::size_t i) const {
    if (i >= segments_.entries())
        return nullptr;
    return static_cast<const ZEVCollectableString*>(segments_[i])->data();
}

int ZEVStringMask::matchesSegments(const char* subject, int index) const {
    ZEV_ENTRY("ZEVStringMask::matchesSegments", ZEV_PRIVATE);
    if (!subject)
        subject = "";
    std::size_t first = index < 0 ? 0 : static_cast<std::size_t>(index);
    ZEV_RETURN(matchFrom(subject, std::strlen(subject), first));
}

// Whole-subject wildcard matching by dynamic programming over (segment, position), walked
// from the last segment back to `firstSegment`. Row i answers, for every position p, whether
// segments i.. match the subject from p to its end. A "*" either covers nothing or takes one
// more character, so no position is ever tried twice: the work is bounded by the subject's
// length times the mask's length, whatever the number of "*".
int ZEVStringMask::matchFrom(const char* subject, std::size_t length,
                             std::size_t firstSegment) const {
    std::size_t count = segments_.entries();
    if (firstSegment >= count)
        return length == 0 ? 1 : 0;
    bool ignoreCase = caseSensitivity_ == CaseInsensitive;
    std::vector<char> next(length + 1, 0);
    std::vector<char> current(length + 1, 0);
    next[length] = 1;  // no segments left: only the end of the subject matches
    for (std::size_t i = count; i-- > firstSegment;) {
        const RWCString& segment = *static_cast<const ZEVCollectableString*>(segments_[i]);
        const char* seg = segment.data();
        std::size_t n = segment.length();
        bool star = n == 1 && seg[0] == '*';
        bool any = n == 1 && seg[0] == '?';
        for (std::size_t p = length + 1; p-- > 0;) {
            char ok = 0;
            if (star) {
                ok = next[p] || (p < length && current[p + 1]);
            } else if (any) {
                ok = p < length && next[p + 1];
            } else {
                ok = n <= length - p && next[p + n] && sameChars(subject + p, seg, n, ignoreCase);
            }
            current[p] = ok;
        }
        next.swap(current);
    }
    return next[0] ? 1 : 0;
}
