#ifndef ZEV_NATIVE_ZEVJAVATEXT_H
#define ZEV_NATIVE_ZEVJAVATEXT_H

#include <cstddef>
#include <string>

// Turns host bytes (environment entries, paths) into the modified UTF-8 that the JVM's
// NewStringUTF accepts: valid UTF-8 passes unchanged, characters beyond U+FFFF become
// surrogate pairs, a zero byte becomes C0 80, and every byte that is not part of a valid
// sequence is taken as the Latin-1 character of the same value. No host text can therefore
// hand the JVM malformed input.
std::string ZEVToModifiedUtf8(const char* bytes, std::size_t length);

#endif
