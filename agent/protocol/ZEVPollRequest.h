// The request for samples (request type 2): a 64-bit mask of poll types (key 1), optionally
// narrowed to one thread (key 2, 32 bits taken as signed), class (10) or method (11). Keys 6
// to 9 are carried but the agent always leaves them empty. The anchor's additional poll
// parameters travel as extra fields after these.
//
// getPollType maps a sample type to its bit of the mask; the profiler collection mask of the
// initiate-collection request uses the same bits.
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVPollRequest : public ZEVRequest {
public:
    static const int MaskKey = 1;
    static const int ThreadIdKey = 2;
    static const int ClassNameKey = 10;
    static const int MethodNameKey = 11;
    static const Layout ClassLayout;

    ZEVPollRequest();
    // Mask, the texts of keys 6 to 9, class name, method name, thread id; a null text is empty.
    ZEVPollRequest(long long mask, const char* text6, const char* text7, const char* text8, const char* text9,
                   const char* className, const char* methodName, int threadId);
    ZEVPollRequest(const ZEVPollRequest& other) = default;
    ZEVPollRequest& operator=(const ZEVPollRequest& other) = default;

    // The mask bit of a sample type, or 0 for a type that has none.
    static long long getPollType(int sampleType);

    long long getMask() const { return member(MaskKey); }
    int getThreadId() const { return static_cast<int>(member(ThreadIdKey)); }
};
