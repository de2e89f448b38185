// Asks a data collector to stop one Java thread (request type 6). The thread id (key 2) is a
// 64-bit member that the constructor fills from an unsigned 32-bit id, so an id of 2^31 or more
// goes out zero-extended.
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVKillThreadRequest : public ZEVRequest {
public:
    static const int ThreadIdKey = 2;
    static const Layout ClassLayout;

    // Thread id 0.
    ZEVKillThreadRequest();
    explicit ZEVKillThreadRequest(unsigned threadId);
    ZEVKillThreadRequest(const ZEVKillThreadRequest& other) = default;
    ZEVKillThreadRequest& operator=(const ZEVKillThreadRequest& other) = default;

    long long getThreadId() const { return member(ThreadIdKey); }
};
