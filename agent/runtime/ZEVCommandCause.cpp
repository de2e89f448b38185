/*
 * Keeps one cause per thread in a thread_local Told: each tell replaces it outright, and takeTold
 * swaps it out for an empty Told, so a second take answers empty words.
 */
#include "agent/runtime/ZEVCommandCause.h"

#include <utility>

namespace {
thread_local ZEVCommandCause::Told told;
}  // namespace

void ZEVCommandCause::tell(const char* words) {
    told = Told{words ? words : "", 0, 0};
}

void ZEVCommandCause::tell(const std::string& before, const std::string& outside, const std::string& after) {
    told = Told{before + outside + after, before.size(), before.size() + outside.size()};
}

std::string ZEVCommandCause::take() {
    return takeTold().words;
}

ZEVCommandCause::Told ZEVCommandCause::takeTold() {
    Told cause;
    std::swap(cause, told);
    return cause;
}
