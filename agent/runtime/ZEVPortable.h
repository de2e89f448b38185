#ifndef ZEV_AGENT_RUNTIME_ZEVPORTABLE_H
#define ZEV_AGENT_RUNTIME_ZEVPORTABLE_H

// The hex dump, the case-insensitive comparison and the error text, on the standard library
// alone. Both the agent (through its trace-facing wrappers) and libzevprof (which may link
// nothing of the agent) compile this source, so the agent's trace dumps and the dumps the
// data collector receives are formatted by the same code, byte for byte.

#include <cstddef>
#include <functional>
#include <string>

// Receives one produced line of a hex dump: its characters and their count, line end included.
// The title line and every 60-character data line arrive in order, one call each.
using ZEVHexLineSink = std::function<void(const char* line, std::size_t length)>;

// Length in characters of one data line of the hex dump, its line end included.
constexpr std::size_t ZEV_SNAPHEX_LINE_LENGTH = 60;

// Formats length bytes at data: when title is not null, first the line "<title>   @<address>\n"
// (the data's address in upper-case hexadecimal, all 64 bits), then one line of exactly
// 60 characters per run of 16 bytes:
//   "%04X-" offset | hex pairs in groups of four, a blank after each group | "*" at 41 |
//   the bytes as characters from 42 ("." outside 0x20..0x7E, "%" doubled) | "*" at 58 | "\n".
// Characters that doubled "%" push past position 57 are lost. Offsets of 0x10000 and above
// show their low four hexadecimal digits, so every line keeps its width.
// A length of 0 or less, or null data, produces no line at all (not even the title).
// Always returns 0.
int ZEVSnapHexLines(const unsigned char* data, int length, const char* title,
                    const ZEVHexLineSink& sink);

// Compares two zero-terminated texts ignoring the case of ASCII letters: negative, 0 or
// positive as the first sorts before, equal to or after the second. A null text sorts before
// any other text; two nulls are equal.
int ZEVstricmp(const char* first, const char* second);

// The text of an error number (0 takes the calling thread's current errno):
// "errno=<n>" followed by ", <system text>" when the system has a text for the number.
std::string ZEVGetLastErrorText(int errorNumber);

#endif
