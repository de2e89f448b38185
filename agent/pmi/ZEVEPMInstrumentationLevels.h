// The current-levels text of the 5.x Java client ("appserver=s1;webAppModule=3;..."): pairs
// separated by ";", each a key and a value separated by "=" (runs of either separator count
// as one). An "appserver" pair names the server the following pairs belong to; every other
// pair is a PMI module and its level. Pairs before the first known server are ignored, and
// so is a level that is not a decimal number from 0 to 2147483647 (traced).
//
// Stateless; the sink decides what a server name means and keeps the levels.
#pragma once

#include "platform/rw/RWCString.h"

class ZEVEPMInstrumentationLevels {
public:
    class Sink {
    public:
        virtual ~Sink() = default;
        // The pairs that follow belong to this server: true when the sink knows it (its
        // levels then start afresh), false to ignore them.
        virtual bool server(const char* name) = 0;
        virtual void level(const char* module, long long level) = 0;
    };

    static void parse(const RWCString& text, Sink& sink);
    // A level's text as a number: true for decimal digits up to 2147483647.
    static bool readLevel(const char* text, long long& level);
};
