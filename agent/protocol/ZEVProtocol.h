// The collector protocol's one registration call. The agent's start-up and the tests call it
// before any record is decoded; calling it again changes nothing.
//
// It makes the incoming-record dispatch build the request classes that a received record may
// be: types 1 to 13, 15 and 21. Types 0, 14, 16 to 20 and any other are left unknown (18, 19
// and 20 are only sent).
#pragma once

class ZEVProtocol {
public:
    static void registerProtocol();
};
