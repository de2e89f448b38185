/*
 * Turns the historical-collection text into a flag word: the text is upper-cased and trimmed,
 * checked for NONE and ALL, and then split on commas, with each piece looked up in a fixed table
 * of seven word and bit pairs.
 */
#include "agent/config/ZEVHistoricalCollection.h"

#include <cstring>
#include <string>

namespace {

struct Keyword {
    const char* word;
    unsigned bit;
};

const Keyword KeywordTable[] = {
    {"PMI", ZEVHistoricalPMI},   {"WA", ZEVHistoricalWA},     {"LOG", ZEVHistoricalLOG},
    {"SMF", ZEVHistoricalSMF},   {"VERBOSEGC", ZEVHistoricalVERBOSEGC},
    {"HEAP", ZEVHistoricalHEAP}, {"LOCK", ZEVHistoricalLOCK},
};
const int KeywordTableSize = sizeof KeywordTable / sizeof KeywordTable[0];

}  // namespace

unsigned getHistoricalCollectionFlag(const char* text) {
    if (!text) return ZEVHistoricalInvalid;
    std::string work(text);
    // Only ASCII a to z are raised; every other byte is compared as it stands.
    for (char& c : work)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::size_t first = work.find_first_not_of(' ');
    if (first == std::string::npos) return ZEVHistoricalInvalid;
    // Trims blanks at both ends, so "  pmi,wa " becomes "PMI,WA" before it is matched.
    work = work.substr(first, work.find_last_not_of(' ') - first + 1);

    if (work == "NONE") return 0;
    if (work == "ALL") return ZEVHistoricalALL;

    unsigned flags = 0;
    std::size_t start = 0;
    // start can equal the size after a trailing comma; that piece is empty and skipped, so "PMI,"
    // gives 0x01.
    while (start <= work.size()) {
        std::size_t comma = work.find(',', start);
        std::size_t end = comma == std::string::npos ? work.size() : comma;
        if (end > start) {
            // Blanks inside the list stay part of their piece, so "PMI, WA" is invalid.
            std::string piece = work.substr(start, end - start);
            unsigned bit = 0;
            for (int i = 0; i < KeywordTableSize; ++i)
                if (piece == KeywordTable[i].word) bit = KeywordTable[i].bit;
            // A word not in the table, or one seen before as in "PMI,PMI", makes the whole text
            // invalid instead of being dropped.
            if (bit == 0 || (flags & bit) != 0) return ZEVHistoricalInvalid;
            flags |= bit;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return flags;
}
