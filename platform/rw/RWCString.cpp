/*
 * Wraps a std::string behind the RWCString interface: indexing, substring views, searching,
 * editing and comparison. A null C string counts as empty, while a null pointer with a nonzero
 * length, or an index or position past the end, goes to outOfRange and raises an RWxmsg.
 * Comparisons and searches share compareBytes and findBytes, which fold only ASCII letters under
 * ignoreCase. Edits copy their source before changing the buffer, so a string may be spliced with
 * parts of itself.
 */
#include "platform/rw/RWCString.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "platform/rw/RWxmsg.h"

namespace {

inline const char* orEmpty(const char* text) {
    return text ? text : "";
}

// Only 'A'..'Z' are lowered, so bytes above 127 compare exactly even under ignoreCase.
inline unsigned char fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Byte-wise comparison, unsigned, shorter prefix first.
int compareBytes(const char* a, std::size_t alen, const char* b, std::size_t blen,
                 RWCString::caseCompare cmp) {
    // Only the common prefix is compared byte by byte; if it matches, the shorter string sorts
    // first, so "ab" against "abc" gives -1.
    std::size_t n = std::min(alen, blen);
    if (cmp == RWCString::exact) {
        // memcmp orders the bytes as unsigned char, and the sign is squeezed to -1 or 1 so both
        // branches answer the same three values.
        int r = n ? std::memcmp(a, b, n) : 0;
        if (r != 0)
            return r < 0 ? -1 : 1;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char x = fold(static_cast<unsigned char>(a[i]));
            unsigned char y = fold(static_cast<unsigned char>(b[i]));
            if (x != y)
                return x < y ? -1 : 1;
        }
    }
    if (alen == blen)
        return 0;
    return alen < blen ? -1 : 1;
}

std::size_t findBytes(const std::string& s, const char* pat, std::size_t patLen, std::size_t start,
                      RWCString::caseCompare cmp) {
    // The length test is a subtraction, so start plus patLen cannot overflow; a start past the
    // end, or a pattern longer than what is left, gives RW_NPOS.
    if (start > s.size() || patLen > s.size() - start)
        return RW_NPOS;
    if (cmp == RWCString::exact) {
        std::size_t pos = s.find(pat, start, patLen);
        return pos == std::string::npos ? RW_NPOS : pos;
    }
    auto eq = [](char x, char y) {
        return fold(static_cast<unsigned char>(x)) == fold(static_cast<unsigned char>(y));
    };
    auto it = std::search(s.begin() + static_cast<std::ptrdiff_t>(start), s.end(), pat, pat + patLen, eq);
    // An empty pattern makes search return its start, so "" searched in "abc" from 2 answers 2, as
    // std::string::find does on the exact path; otherwise reaching the end means no match.
    return it == s.end() && patLen != 0 ? RW_NPOS : static_cast<std::size_t>(it - s.begin());
}

[[noreturn]] void outOfRange(const char* what) {
    RWxmsg(what).raise();
}

} // namespace

// A null pointer builds an empty string instead of handing null to std::string.
RWCString::RWCString(const char* text) : s_(orEmpty(text)) {}

RWCString::RWCString(const char* bytes, std::size_t len) {
    // With length 0 the pointer is never read, so null is accepted; any nonzero length needs real
    // bytes.
    if (len != 0) {
        if (!bytes)
            outOfRange("RWCString: null bytes with a length");
        s_.assign(bytes, len);
    }
}

RWCString::RWCString(char c) : s_(1, c) {}

RWCString::RWCString(char c, std::size_t count) : s_(count, c) {}

RWCString::RWCString(const RWCSubString& sub) : s_(sub.data(), sub.length()) {}

RWCString::RWCString(const std::string& bytes) : s_(bytes) {}

RWCString& RWCString::operator=(const char* text) {
    s_.assign(orEmpty(text));
    return *this;
}

RWCString& RWCString::operator=(const RWCSubString& sub) {
    // The substring may view this string: build the value first.
    std::string value(sub.data(), sub.length());
    s_.swap(value);
    return *this;
}

char& RWCString::operator[](std::size_t i) {
    if (i >= s_.size())
        outOfRange("RWCString: index out of range");
    return s_[i];
}

char RWCString::operator[](std::size_t i) const {
    if (i >= s_.size())
        outOfRange("RWCString: index out of range");
    return s_[i];
}

RWCSubString RWCString::operator()(std::size_t start, std::size_t len) {
    // The view must lie wholly inside the string; start equal to the length with len 0 passes and
    // gives an empty view at the end.
    if (start > s_.size() || len > s_.size() - start) {
        outOfRange("RWCString: substring out of range");
    }
    return RWCSubString(*this, start, len);
}

const RWCSubString RWCString::operator()(std::size_t start, std::size_t len) const {
    // Casting away const reuses the bounds check of the non-const form; the caller gets a const
    // view.
    return const_cast<RWCString&>(*this)(start, len);
}

RWCSubString RWCString::subString(const char* pattern, std::size_t start, caseCompare cmp) {
    const char* p = orEmpty(pattern);
    std::size_t len = std::strlen(p);
    std::size_t pos = findBytes(s_, p, len, start, cmp);
    if (pos == RW_NPOS)
        return RWCSubString(*this, RW_NPOS, 0);
    return RWCSubString(*this, pos, len);
}

const RWCSubString RWCString::subString(const char* pattern, std::size_t start, caseCompare cmp) const {
    return const_cast<RWCString&>(*this).subString(pattern, start, cmp);
}

RWCSubString RWCString::strip(stripType where, char c) {
    std::size_t begin = 0;
    std::size_t end = s_.size();
    // Leading bytes go first, and the trailing loop stops at begin, so "xxx" stripped of 'x' at
    // both ends gives the empty view (3, 0), and "  ab " stripped of ' ' at both ends gives (2,
    // 2).
    if (where & leading) {
        while (begin < end && s_[begin] == c)
            ++begin;
    }
    if (where & trailing) {
        while (end > begin && s_[end - 1] == c)
            --end;
    }
    return RWCSubString(*this, begin, end - begin);
}

const RWCSubString RWCString::strip(stripType where, char c) const {
    return const_cast<RWCString&>(*this).strip(where, c);
}

RWCString& RWCString::append(const char* text) {
    s_.append(orEmpty(text));
    return *this;
}

RWCString& RWCString::append(const char* bytes, std::size_t len) {
    if (len != 0) {
        if (!bytes)
            outOfRange("RWCString: null bytes with a length");
        s_.append(bytes, len);
    }
    return *this;
}

RWCString& RWCString::append(const RWCString& s) {
    s_.append(s.s_);
    return *this;
}

RWCString& RWCString::append(const RWCString& s, std::size_t len) {
    // The count is capped at s's length, so appending 100 bytes of "abc" appends "abc".
    s_.append(s.s_, 0, std::min(len, s.s_.size()));
    return *this;
}

RWCString& RWCString::append(char c, std::size_t count) {
    s_.append(count, c);
    return *this;
}

RWCString& RWCString::prepend(const char* text) {
    // Each prepend form with a source goes through insert at 0 and so shares its bounds check and
    // self-copy.
    return insert(0, text);
}

RWCString& RWCString::prepend(const char* bytes, std::size_t len) {
    return insert(0, bytes, len);
}

RWCString& RWCString::prepend(const RWCString& s) {
    return insert(0, s);
}

RWCString& RWCString::prepend(char c, std::size_t count) {
    s_.insert(0, count, c);
    return *this;
}

RWCString& RWCString::insert(std::size_t pos, const char* text) {
    const char* t = orEmpty(text);
    return insert(pos, t, std::strlen(t));
}

RWCString& RWCString::insert(std::size_t pos, const char* bytes, std::size_t len) {
    if (pos > s_.size())
        outOfRange("RWCString: insert position out of range");
    if (len != 0) {
        if (!bytes)
            outOfRange("RWCString: null bytes with a length");
        // The bytes may lie inside this string: copy them first.
        std::string copy(bytes, len);
        s_.insert(pos, copy);
    }
    return *this;
}

RWCString& RWCString::insert(std::size_t pos, const RWCString& s) {
    if (pos > s_.size())
        outOfRange("RWCString: insert position out of range");
    // s may be this string itself; the copy gives insert a source apart from the buffer it
    // changes.
    std::string copy = s.s_;
    s_.insert(pos, copy);
    return *this;
}

RWCString& RWCString::remove(std::size_t pos) {
    // The count given is the whole size; erase clips it to what follows pos, so everything from
    // pos on is removed.
    return remove(pos, s_.size());
}

RWCString& RWCString::remove(std::size_t pos, std::size_t n) {
    if (pos > s_.size())
        outOfRange("RWCString: remove position out of range");
    // Only pos is checked; an n running past the end is clipped by erase.
    s_.erase(pos, n);
    return *this;
}

RWCString& RWCString::replace(std::size_t pos, std::size_t n, const char* text) {
    const char* t = orEmpty(text);
    return replace(pos, n, t, std::strlen(t));
}

RWCString& RWCString::replace(std::size_t pos, std::size_t n, const char* bytes, std::size_t len) {
    if (pos > s_.size())
        outOfRange("RWCString: replace position out of range");
    if (len != 0 && !bytes)
        outOfRange("RWCString: null bytes with a length");
    // The replacement is copied first so bytes taken from this string stay valid while the buffer
    // changes; n past the end is clipped by std::string::replace.
    std::string copy = len ? std::string(bytes, len) : std::string();
    s_.replace(pos, n, copy);
    return *this;
}

RWCString& RWCString::replace(std::size_t pos, std::size_t n, const RWCString& s) {
    return replace(pos, n, s.s_.data(), s.s_.size());
}

void RWCString::toLower() {
    // Only ASCII letters change case; other bytes stay as they are.
    for (char& c : s_) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

void RWCString::toUpper() {
    for (char& c : s_) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

void RWCString::resize(std::size_t n) {
    // Growing pads with blanks, shrinking cuts the tail.
    s_.resize(n, ' ');
}

int RWCString::compareTo(const char* text, caseCompare cmp) const {
    const char* t = orEmpty(text);
    return compareBytes(s_.data(), s_.size(), t, std::strlen(t), cmp);
}

int RWCString::compareTo(const RWCString& s, caseCompare cmp) const {
    return compareBytes(s_.data(), s_.size(), s.s_.data(), s.s_.size(), cmp);
}

bool RWCString::contains(const char* pattern, caseCompare cmp) const {
    return index(pattern, 0, cmp) != RW_NPOS;
}

bool RWCString::contains(const RWCString& pattern, caseCompare cmp) const {
    return index(pattern, 0, cmp) != RW_NPOS;
}

std::size_t RWCString::index(const char* pattern, std::size_t start, caseCompare cmp) const {
    const char* p = orEmpty(pattern);
    return findBytes(s_, p, std::strlen(p), start, cmp);
}

std::size_t RWCString::index(const RWCString& pattern, std::size_t start, caseCompare cmp) const {
    return findBytes(s_, pattern.s_.data(), pattern.s_.size(), start, cmp);
}

std::size_t RWCString::index(const char* pattern, std::size_t patternLen, std::size_t start,
                             caseCompare cmp) const {
    // A null pattern with a nonzero length answers RW_NPOS here, while the constructors, append,
    // insert and replace raise on the same input.
    if (patternLen != 0 && !pattern)
        return RW_NPOS;
    return findBytes(s_, pattern ? pattern : "", patternLen, start, cmp);
}

std::size_t RWCString::first(char c) const {
    std::size_t pos = s_.find(c);
    return pos == std::string::npos ? RW_NPOS : pos;
}

std::size_t RWCString::first(const char* set) const {
    // Answers the position of any byte of set; an empty or null set finds nothing and gives
    // RW_NPOS.
    std::size_t pos = s_.find_first_of(orEmpty(set));
    return pos == std::string::npos ? RW_NPOS : pos;
}

std::size_t RWCString::last(char c) const {
    std::size_t pos = s_.rfind(c);
    return pos == std::string::npos ? RW_NPOS : pos;
}

std::size_t RWCString::occurrencesOf(char c) const {
    return static_cast<std::size_t>(std::count(s_.begin(), s_.end(), c));
}

unsigned RWCString::hash(caseCompare cmp) const {
    // FNV-1a over the bytes: stable across runs, so hash-table order is reproducible.
    std::uint32_t h = 2166136261u;
    for (char ch : s_) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Folding before mixing makes strings that differ only in ASCII letter case hash alike
        // under ignoreCase.
        if (cmp == ignoreCase)
            c = fold(c);
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

bool operator==(const RWCString& a, const RWCString& b) {
    // Two RWCStrings compare as whole std::strings, embedded NULs included, while the char* forms
    // measure the text with strlen, so its first NUL ends it.
    return a.stdString() == b.stdString();
}
bool operator==(const RWCString& a, const char* b) {
    return a.compareTo(b) == 0;
}
bool operator==(const char* a, const RWCString& b) {
    return b.compareTo(a) == 0;
}
bool operator!=(const RWCString& a, const RWCString& b) {
    return !(a == b);
}
bool operator!=(const RWCString& a, const char* b) {
    return !(a == b);
}
bool operator!=(const char* a, const RWCString& b) {
    return !(a == b);
}
bool operator<(const RWCString& a, const RWCString& b) {
    return a.compareTo(b) < 0;
}
bool operator<(const RWCString& a, const char* b) {
    return a.compareTo(b) < 0;
}
bool operator<(const char* a, const RWCString& b) {
    // The operands are swapped, so the sign flips: a < b holds when b.compareTo(a) is above 0.
    return b.compareTo(a) > 0;
}
bool operator>(const RWCString& a, const RWCString& b) {
    return a.compareTo(b) > 0;
}
bool operator>(const RWCString& a, const char* b) {
    return a.compareTo(b) > 0;
}
bool operator>(const char* a, const RWCString& b) {
    return b.compareTo(a) < 0;
}
bool operator<=(const RWCString& a, const RWCString& b) {
    return a.compareTo(b) <= 0;
}
bool operator<=(const RWCString& a, const char* b) {
    return a.compareTo(b) <= 0;
}
bool operator<=(const char* a, const RWCString& b) {
    return b.compareTo(a) >= 0;
}
bool operator>=(const RWCString& a, const RWCString& b) {
    return a.compareTo(b) >= 0;
}
bool operator>=(const RWCString& a, const char* b) {
    return a.compareTo(b) >= 0;
}
bool operator>=(const char* a, const RWCString& b) {
    return b.compareTo(a) <= 0;
}

RWCString operator+(const RWCString& a, const RWCString& b) {
    RWCString r(a);
    return r.append(b);
}

RWCString operator+(const RWCString& a, const char* b) {
    RWCString r(a);
    return r.append(b);
}

RWCString operator+(const char* a, const RWCString& b) {
    RWCString r(a);
    return r.append(b);
}

RWCString operator+(const RWCString& a, char b) {
    RWCString r(a);
    return r.append(b, 1);
}

RWCString toLower(const RWCString& s) {
    RWCString r(s);
    r.toLower();
    return r;
}

RWCString toUpper(const RWCString& s) {
    RWCString r(s);
    r.toUpper();
    return r;
}

std::ostream& operator<<(std::ostream& os, const RWCString& s) {
    // Writing by length sends embedded NUL bytes too, which writing through a C string would cut
    // off.
    return os.write(s.data(), static_cast<std::streamsize>(s.length()));
}
