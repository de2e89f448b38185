#ifndef ZEV_PLATFORM_RW_RWCSTRING_H
#define ZEV_PLATFORM_RW_RWCSTRING_H

// RWCString: a byte string that may hold any byte values, zero included.
//
// length() counts every byte; data() and the conversion to const char* give
// the bytes followed by a terminating zero (so text without zero bytes can
// be passed to C functions). Arguments of type const char* without a length
// are zero-terminated texts; a null pointer is taken as "". Positions are
// byte offsets; RW_NPOS means "not found". Case folding is ASCII only.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <utility>

#include "platform/rw/RWCSubString.h"
#include "platform/rw/RWDefs.h"

class RWCString {
public:
    enum caseCompare { exact, ignoreCase };
    enum stripType { leading = 0x1, trailing = 0x2, both = 0x3 };
    static const std::size_t npos = RW_NPOS;

    RWCString() = default;
    RWCString(const char* text);                   // NOLINT: implicit as in the library
    RWCString(const char* bytes, std::size_t len); // exactly len bytes
    explicit RWCString(char c);
    RWCString(char c, std::size_t count); // count copies of c
    RWCString(const RWCSubString& sub);   // NOLINT
    explicit RWCString(const std::string& bytes);
    explicit RWCString(std::string&& bytes) noexcept : s_(std::move(bytes)) {}
    RWCString(const RWCString&) = default;
    RWCString(RWCString&&) noexcept = default;
    RWCString& operator=(const RWCString&) = default;
    RWCString& operator=(RWCString&&) noexcept = default;
    RWCString& operator=(const char* text);
    RWCString& operator=(const RWCSubString& sub);

    // --- access ---
    std::size_t length() const { return s_.size(); }
    bool isNull() const { return s_.empty(); }
    const char* data() const { return s_.c_str(); }
    operator const char*() const { return s_.c_str(); } // NOLINT
    const std::string& stdString() const { return s_; }
    // Byte i (bounds-checked).
    char& operator[](std::size_t i);
    char operator[](std::size_t i) const;
    char& operator()(std::size_t i) { return (*this)[i]; }
    char operator()(std::size_t i) const { return (*this)[i]; }
    // The len bytes from start; start + len must not pass the end.
    RWCSubString operator()(std::size_t start, std::size_t len);
    const RWCSubString operator()(std::size_t start, std::size_t len) const;
    // The first occurrence of pattern at or after start; null when none.
    RWCSubString subString(const char* pattern, std::size_t start = 0, caseCompare cmp = exact);
    const RWCSubString subString(const char* pattern, std::size_t start = 0, caseCompare cmp = exact) const;
    // The string without the leading and/or trailing runs of c.
    RWCSubString strip(stripType where = trailing, char c = ' ');
    const RWCSubString strip(stripType where = trailing, char c = ' ') const;

    // --- changes (each returns *this) ---
    RWCString& append(const char* text);
    RWCString& append(const char* bytes, std::size_t len);
    RWCString& append(const RWCString& s);
    RWCString& append(const RWCString& s, std::size_t len); // the first len bytes of s
    RWCString& append(char c, std::size_t count = 1);
    RWCString& operator+=(const char* text) { return append(text); }
    RWCString& operator+=(const RWCString& s) { return append(s); }
    RWCString& operator+=(char c) { return append(c, 1); }
    RWCString& prepend(const char* text);
    RWCString& prepend(const char* bytes, std::size_t len);
    RWCString& prepend(const RWCString& s);
    RWCString& prepend(char c, std::size_t count = 1);
    RWCString& insert(std::size_t pos, const char* text);
    RWCString& insert(std::size_t pos, const char* bytes, std::size_t len);
    RWCString& insert(std::size_t pos, const RWCString& s);
    // Removes from pos to the end, or n bytes from pos (cut at the end).
    RWCString& remove(std::size_t pos);
    RWCString& remove(std::size_t pos, std::size_t n);
    // Replaces n bytes from pos (cut at the end) by the given bytes.
    RWCString& replace(std::size_t pos, std::size_t n, const char* text);
    RWCString& replace(std::size_t pos, std::size_t n, const char* bytes, std::size_t len);
    RWCString& replace(std::size_t pos, std::size_t n, const RWCString& s);
    void toLower();
    void toUpper();
    // Sets the length to n, padding with blanks.
    void resize(std::size_t n);

    // --- searching and comparing ---
    // <0, 0 or >0 as this string sorts before, equal to or after the other,
    // byte by byte (unsigned), a shorter prefix first.
    int compareTo(const char* text, caseCompare cmp = exact) const;
    int compareTo(const RWCString& s, caseCompare cmp = exact) const;
    bool contains(const char* pattern, caseCompare cmp = exact) const;
    bool contains(const RWCString& pattern, caseCompare cmp = exact) const;
    // Position of the first occurrence of pattern at or after start.
    std::size_t index(const char* pattern, std::size_t start = 0, caseCompare cmp = exact) const;
    std::size_t index(const RWCString& pattern, std::size_t start = 0, caseCompare cmp = exact) const;
    std::size_t index(const char* pattern, std::size_t patternLen, std::size_t start, caseCompare cmp) const;
    // Position of the first / last byte c; first(set): of any byte of the text set.
    std::size_t first(char c) const;
    std::size_t first(const char* set) const;
    std::size_t last(char c) const;
    std::size_t occurrencesOf(char c) const;
    unsigned hash(caseCompare cmp = exact) const;

private:
    friend class RWCSubString;
    std::string s_;
};

bool operator==(const RWCString& a, const RWCString& b);
bool operator==(const RWCString& a, const char* b);
bool operator==(const char* a, const RWCString& b);
bool operator!=(const RWCString& a, const RWCString& b);
bool operator!=(const RWCString& a, const char* b);
bool operator!=(const char* a, const RWCString& b);
bool operator<(const RWCString& a, const RWCString& b);
bool operator<(const RWCString& a, const char* b);
bool operator<(const char* a, const RWCString& b);
bool operator>(const RWCString& a, const RWCString& b);
bool operator>(const RWCString& a, const char* b);
bool operator>(const char* a, const RWCString& b);
bool operator<=(const RWCString& a, const RWCString& b);
bool operator<=(const RWCString& a, const char* b);
bool operator<=(const char* a, const RWCString& b);
bool operator>=(const RWCString& a, const RWCString& b);
bool operator>=(const RWCString& a, const char* b);
bool operator>=(const char* a, const RWCString& b);

RWCString operator+(const RWCString& a, const RWCString& b);
RWCString operator+(const RWCString& a, const char* b);
RWCString operator+(const char* a, const RWCString& b);
RWCString operator+(const RWCString& a, char b);

// Copies folded to lower / upper case.
RWCString toLower(const RWCString& s);
RWCString toUpper(const RWCString& s);

// Writes every byte, zero bytes included.
std::ostream& operator<<(std::ostream& os, const RWCString& s);

#endif
