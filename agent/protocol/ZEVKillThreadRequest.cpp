/*
 * Builds the kill-thread request, whose one member is a 64-bit thread id set from the
 * constructor's argument.
 */
#include "agent/protocol/ZEVKillThreadRequest.h"

#include <iterator>

namespace {

const ZEVRequest::KeySpec Keys[] = {
    {ZEVKillThreadRequest::ThreadIdKey, ZEVRequest::Int64},
};

ZEVRequest* create() { return new ZEVKillThreadRequest(); }

}  // namespace

const ZEVRequest::Layout ZEVKillThreadRequest::ClassLayout = {ZEVRequest::KillThread, Keys, static_cast<int>(std::size(Keys)), create};

ZEVKillThreadRequest::ZEVKillThreadRequest() : ZEVRequest(ClassLayout) {}

// An unsigned id is widened without sign, so 4294967295 is read back by getThreadId as 4294967295,
// not -1.
ZEVKillThreadRequest::ZEVKillThreadRequest(unsigned threadId) : ZEVRequest(ClassLayout) {
    setMember(ThreadIdKey, threadId);
}
