// Why an operator's Take Action command failed, in the operator's words, where the return
// code's own text would not tell it (a code that unlike failures share). The operation that
// fails tells it on the command's thread; the Take Action dispatcher takes it and names it in
// message 72 in place of the code's text.
//
// A cause may mark the part of its words taken from outside (a path, what a program said): where
// message 72 has no room for all of the cause, only that part is shortened
// (ZEV_Agent_Log::fitted), so the cause's own words, its why, are always told.
//
// Kept per thread: a command on another thread never sees it. The dispatcher takes it before
// each command too, so a cause told outside a command is never shown for one. No lock; no
// return codes.
#pragma once

#include <cstddef>
#include <string>

class ZEVCommandCause {
public:
    // A cause: its words, and the part [outsideBegin, outsideEnd) of them that may be shortened
    // (none when both are 0).
    struct Told {
        std::string words;
        std::size_t outsideBegin = 0;
        std::size_t outsideEnd = 0;
    };

    // The cause of the failure under way on this thread; a later one replaces it.
    static void tell(const char* words);
    // The cause `before` + `outside` + `after`, of which `outside` may be shortened.
    static void tell(const std::string& before, const std::string& outside, const std::string& after);
    // The words of the cause told on this thread since the last take ("" when none), which is
    // forgotten.
    static std::string take();
    // As take, with the part that may be shortened.
    static Told takeTold();
};
