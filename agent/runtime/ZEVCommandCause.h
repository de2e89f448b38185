// Why an operator's Take Action command failed, in the operator's words, where the return
// code's own text would not tell it (a code that unlike failures share). The operation that
// fails tells it on the command's thread; the Take Action dispatcher takes it and names it in
// message 72 in place of the code's text.
//
// Kept per thread: a command on another thread never sees it. The dispatcher takes it before
// each command too, so a cause told outside a command is never shown for one. No lock; no
// return codes.
#pragma once

#include <string>

class ZEVCommandCause {
public:
    // The cause of the failure under way on this thread; a later one replaces it.
    static void tell(const char* words);
    // The cause told on this thread since the last take ("" when none), which is forgotten.
    static std::string take();
};
