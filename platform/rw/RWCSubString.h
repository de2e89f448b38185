#ifndef ZEV_PLATFORM_RW_RWCSUBSTRING_H
#define ZEV_PLATFORM_RW_RWCSUBSTRING_H

// RWCSubString: a view of a range of bytes inside an RWCString.
//
// It is produced by RWCString::operator()(start, len), subString(), strip()
// and RWCTokenizer, and is valid only while its string lives and keeps its
// length. Assigning to a substring replaces that range of its string.
// A null substring (no match, or an empty range) has isNull() true.

#include <cstddef>
#include <iosfwd>

#include "platform/rw/RWDefs.h"

class RWCString;

class RWCSubString {
public:
    RWCSubString(const RWCSubString&) = default;

    // Replace the viewed range in the underlying string.
    RWCSubString& operator=(const char* text);
    RWCSubString& operator=(const RWCString& text);
    RWCSubString& operator=(const RWCSubString& text);

    // Byte i of the range (bounds-checked).
    char& operator()(std::size_t i);
    char operator()(std::size_t i) const;
    char& operator[](std::size_t i) { return (*this)(i); }
    char operator[](std::size_t i) const { return (*this)(i); }

    // First byte of the range inside the string; NOT zero-terminated.
    const char* data() const;
    std::size_t length() const { return extent_; }
    // Offset of the range in the string; RW_NPOS for a failed match.
    std::size_t start() const { return begin_; }
    bool isNull() const { return extent_ == 0; }
    bool operator!() const { return isNull(); }

    void toLower();
    void toUpper();

private:
    friend class RWCString;
    friend class RWCTokenizer;
    RWCSubString(const RWCString& str, std::size_t start, std::size_t len);

    RWCString* str_;
    std::size_t begin_;
    std::size_t extent_;
};

// Byte-wise comparisons (equal length and equal bytes).
bool operator==(const RWCSubString& a, const RWCSubString& b);
bool operator==(const RWCSubString& a, const RWCString& b);
bool operator==(const RWCString& a, const RWCSubString& b);
bool operator==(const RWCSubString& a, const char* b);
bool operator==(const char* a, const RWCSubString& b);
inline bool operator!=(const RWCSubString& a, const RWCSubString& b) {
    return !(a == b);
}
inline bool operator!=(const RWCSubString& a, const RWCString& b) {
    return !(a == b);
}
inline bool operator!=(const RWCString& a, const RWCSubString& b) {
    return !(a == b);
}
inline bool operator!=(const RWCSubString& a, const char* b) {
    return !(a == b);
}
inline bool operator!=(const char* a, const RWCSubString& b) {
    return !(a == b);
}

std::ostream& operator<<(std::ostream& os, const RWCSubString& s);

#endif
