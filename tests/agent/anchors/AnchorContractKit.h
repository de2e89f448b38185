// The contract every anchor class keeps, as reusable checks over a table of classes.
//
// Each class is one row: its name, class id, sample type, whether a fully keyed query of
// it is specific, and a maker that builds an anchor from drawn constructor arguments. The
// draws come from small pools so that equal keys, swapped pairs and hash collisions occur
// often, and a draw mode decides where wildcards appear (a filed anchor whose sample
// lacked a key holds the wildcard value too).
//
// The checks: equal anchors hash alike; for random populations and queries, a specific
// query's hash lookup finds exactly what a doesItMatch scan finds; clone keeps the class
// id, the sample type and every key; anchors of two classes never equal or match; and
// wildcards are read from the query side only.
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace anchorkit {

class KeyDraw {
public:
    enum Mode { Filed, Query, AllWildcards, NoWildcards, Replay };

    // Replay repeats the draws of another anchor, each redrawn as a query key with the
    // given probability.
    KeyDraw(std::mt19937& rng, Mode mode, const std::vector<long long>* replay = nullptr,
            double redraw = 0.0);

    // A name; "" is the wildcard.
    const char* text();
    // An unsigned 32-bit id (process, thread, allocation failure, GC); 0 is the wildcard.
    unsigned id();
    // A 32-bit number whose wildcard is given (-1 for summary and servlet type, else 0).
    int number(int wildcard);
    // A signed 64-bit id; 0 is the wildcard.
    long long wide();

    const std::vector<long long>& draws() const { return recorded; }

private:
    bool wantWildcard();
    long long pick(long long wildcard, const long long* pool, int poolSize);

    std::mt19937& rng;
    Mode mode;
    const std::vector<long long>* replay;
    double redraw;
    std::size_t position = 0;
    std::vector<long long> recorded;
};

struct Entry {
    const char* name;
    RWClassID classId;
    int sampleType;
    // Whether a query with every key given is specific (else the class always scans).
    bool specificWhenKeyed;
    std::function<ZEVResourceAnchor*(KeyDraw&)> make;
};

// Every concrete anchor class.
const std::vector<Entry>& entries();

// Test names and messages show the class.
inline void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.name; }

using AnchorPtr = std::unique_ptr<ZEVResourceAnchor>;

// Compares every key of the two anchors' tables; "" when equal, else the first difference.
std::string keyDifference(const ZEVResourceAnchor& a, const ZEVResourceAnchor& b);

// Each check reports failures through GoogleTest assertions.
void checkIdentity(const Entry& entry);
void checkEqualAnchorsHashAlike(const Entry& entry, unsigned seed);
void checkLookupFindsWhatScanFinds(const Entry& entry, unsigned seed);
void checkCloneKeepsEverything(const Entry& entry, unsigned seed);
void checkWildcardsFromQueryOnly(const Entry& entry, unsigned seed);
void checkNoCrossClassEquality(const std::vector<Entry>& all, unsigned seed);

}  // namespace anchorkit
