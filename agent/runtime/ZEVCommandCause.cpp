#include "agent/runtime/ZEVCommandCause.h"

#include <utility>

namespace {
thread_local std::string told;
}  // namespace

void ZEVCommandCause::tell(const char* words) { told = words ? words : ""; }

std::string ZEVCommandCause::take() {
    std::string cause;
    cause.swap(told);
    return cause;
}
