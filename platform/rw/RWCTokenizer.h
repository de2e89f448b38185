#ifndef ZEV_PLATFORM_RW_RWCTOKENIZER_H
#define ZEV_PLATFORM_RW_RWCTOKENIZER_H

// RWCTokenizer: splits a string into tokens.
//
// Each call passes over any delimiters at the current position (so a run
// of delimiters counts as one, and "==x" with "=" gives "x"), then returns
// the bytes up to the next delimiter or the end. When nothing is left it
// returns a null (empty) token, and keeps doing so.
//
// Keep tokens in an RWCString (RWCString tok; while (!(tok = next("=")).isNull()) ...):
// assigning to an RWCSubString writes into the string it views.

#include <cstddef>

#include "platform/rw/RWCSubString.h"
#include "platform/rw/RWCString.h"

class RWCTokenizer {
public:
    // The string must outlive the tokenizer and the tokens.
    explicit RWCTokenizer(const RWCString& s);

    // The next token; delims is a zero-terminated set of delimiter bytes.
    RWCSubString operator()(const char* delims = " \t\n");
    // As above, with delims of the given length (may include a zero byte).
    RWCSubString operator()(const char* delims, std::size_t delimsLen);

private:
    const RWCString* str_;
    std::size_t place_;
};

#endif
