/*
 * Holds the process-wide error hook in an atomic pointer. raise calls the hook, then throws a
 * copy, so a hook that returns never resumes the operation.
 */
#include "platform/rw/RWxmsg.h"

#include <atomic>

namespace {
std::atomic<rwErrHandler> gErrHandler{nullptr};
} // namespace

// A null text becomes an empty string.
RWxmsg::RWxmsg(const char* why) : why_(why ? why : "") {}

RWxmsg::RWxmsg(const std::string& why) : why_(why) {}

RWxmsg::~RWxmsg() = default;

void RWxmsg::raise() const {
    rwErrHandler handler = gErrHandler.load(std::memory_order_acquire);
    if (handler) {
        handler(*this);
    }
    throw RWxmsg(*this);
}

rwErrHandler rwSetErrHandler(rwErrHandler handler) {
    return gErrHandler.exchange(handler, std::memory_order_acq_rel);
}
