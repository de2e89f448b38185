// Fault traps and message catalogue of the maker's libraries (stand-in).
//
// Fault traps: the agent installs no handler for SIGSEGV, SIGBUS, SIGFPE or SIGILL. The JVM hosted
// in the process needs those signals, and carrying on after a real fault would work on corrupted
// state: a real fault ends the process with a core dump. So puxercm, puxerfdi and puxerdm change
// nothing, and puxtrerr writes its trace line. Program faults that the agent can see are foreign
// C++ exceptions; JEX6_Protect turns them into a nonzero raised code.
//
// Message catalogue: a text file, one message per line: the identifier (e.g. ZEV0007I), one blank,
// the text, in which %1 .. %10 stand for the parameters and %% for a percent sign. Empty lines and
// lines starting with '#' are skipped; a trailing CR is ignored; the first line of an identifier
// wins. The open catalogue is process-wide; retrievals do not name the handle. A retrieved text is
// the identifier, a blank and the text with the parameters put in, cut to the caller's capacity.
#pragma once

#include <cstdint>

struct TAV6_Block;

// ---- Fault traps ---------------------------------------------------------------------------------
int puxercm();
int puxerfdi(const char* sourceFile, int scope, void* word1, void* word2, int a5, int a6, int a7,
             int a8, int a9);
// Writes `text` as a trace line of `block` (whatever its flags).
void puxtrerr(TAV6_Block* block, int line, const char* text);
int puxerdm();

// ---- Message catalogue ---------------------------------------------------------------------------

// Text descriptor: the caller's buffer, its capacity, and the length of the text in it.
struct PUX_Desc {
    char* buffer;
    std::uint16_t capacity;
    std::uint16_t length;
};

// Status codes.
constexpr int PUX_OK = 0;
constexpr int PUX_BAD_ARGUMENT = 1;
constexpr int PUX_CANNOT_OPEN = 2;    // the catalogue file could not be opened or read
constexpr int PUX_NOT_OPEN = 3;       // no catalogue is open
constexpr int PUX_UNKNOWN_ID = 4;     // the identifier is not in the catalogue
constexpr int PUX_BAD_HANDLE = 5;     // puxmscm with a handle that is not the open catalogue's

// Opens the catalogue at `path` (`pathLength` bytes, not necessarily zero-terminated) and fills
// the 8-byte `handle`. Returns PUX_OK when the catalogue is open. A new open replaces the open
// catalogue.
int puxmsom(const char* path, int pathLength, void* handle);

// Puts the text of message `id` with the parameters into `text` and sets its length (cut to its
// capacity; zero-terminated when there is room). `work` may be null; it is not used. Null
// parameters read as empty. A message that cannot be retrieved (no catalogue open, or an
// identifier the catalogue lacks) gets its identifier, the reason and its parameters quoted as
// its text, so that no message is lost for want of its text; the status still tells why.
int puxmsrm(const char* id, PUX_Desc* text, PUX_Desc* work, int numParms, const char* p1,
            const char* p2, const char* p3, const char* p4, const char* p5, const char* p6,
            const char* p7, const char* p8, const char* p9, const char* p10);

// Closes the catalogue that `handle` (the address of a copy of the 8-byte handle) names.
int puxmscm(void* handle);
