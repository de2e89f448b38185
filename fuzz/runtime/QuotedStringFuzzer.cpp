// Splits arbitrary text as a Take Action command: tokens come out until the end is reported,
// the position only moves forward, and once at the end the parser stays there.
#include "agent/runtime/ZEVQuotedStringParser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the delimiters the caller would use.
    static const char* const Delimiters[] = {" \t\n", " ", "=", ""};
    const char* delimiters = Delimiters[data[0] % 4];
    RWCString text(reinterpret_cast<const char*>(data + 1), size - 1);
    ZEVQuotedStringParser parser(text, '\'');
    std::size_t previous = 0;
    std::size_t calls = 0;
    for (;;) {
        int atEnd = -1;
        RWCString token = parser.next(atEnd, delimiters);
        if (atEnd != 0 && atEnd != 1)
            std::abort();
        if (parser.position() < previous || parser.position() > text.length())
            std::abort();
        if (token.length() > text.length())
            std::abort();
        if (atEnd == 1) {
            if (!token.isNull())
                std::abort();
            int again = -1;
            if (!parser.next(again, delimiters).isNull() || again != 1)
                std::abort();
            break;
        }
        // Each call that does not end consumes at least one character.
        if (parser.position() == previous)
            std::abort();
        previous = parser.position();
        if (++calls > text.length() + 1)
            std::abort();
    }
    return 0;
}
