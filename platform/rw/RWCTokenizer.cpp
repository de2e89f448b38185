/*
 * Returns successive tokens by moving place_ forward through the string, each call resuming where
 * the last stopped, and the delimiter set may change from call to call.
 */
#include "platform/rw/RWCTokenizer.h"

#include <cstring>

RWCTokenizer::RWCTokenizer(const RWCString& s) : str_(&s), place_(0) {}

RWCSubString RWCTokenizer::operator()(const char* delims) {
    const char* d = delims ? delims : "";
    return (*this)(d, std::strlen(d));
}

RWCSubString RWCTokenizer::operator()(const char* delims, std::size_t delimsLen) {
    const char* bytes = str_->data();
    const std::size_t len = str_->length();
    // An empty set matches no byte, so the rest of the string becomes one token.
    auto isDelim = [&](char c) { return delimsLen != 0 && std::memchr(delims, c, delimsLen); };
    // A run of delimiters counts as one separator, at the start too.
    while (place_ < len && isDelim(bytes[place_]))
        ++place_;
    if (place_ >= len) {
        place_ = len;
        return RWCSubString(*str_, RW_NPOS, 0);
    }
    std::size_t start = place_;
    while (place_ < len && !isDelim(bytes[place_]))
        ++place_;
    return RWCSubString(*str_, start, place_ - start);
}
