// The answer to a request of the collector session (request type 5), sent by either side. It
// names the request it answers by carrying that request's correlator id, says whether the
// request was accepted (key 14: 2 for OK, 1 for not OK), and carries a value (key 15: for a
// refusal the return code that explains it, for an accepted PING the agent's build level), a
// second value (37) and a text (28).
//
// A received response without key 14 counts as OK; a received 0 reads back as -1, also OK.
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVResponse : public ZEVRequest {
public:
    static const int OKKey = 14;
    static const int DataKey = 15;
    static const int SecondValueKey = 37;
    static const int TextKey = 28;
    static const Layout ClassLayout;

    // OK flag and data stored unchanged; a null text leaves the text empty.
    ZEVResponse(int ok, long long data, const char* text);
    ZEVResponse(const ZEVResponse& other) = default;
    ZEVResponse& operator=(const ZEVResponse& other) = default;

    int OK() const { return static_cast<int>(member(OKKey)); }
    void setOK(int ok) { setMember(OKKey, ok); }
    long long getResponseData() const { return member(DataKey); }
    void setResponseData(long long data) { setMember(DataKey, data); }
    const char* getResponseDataString() const { return text(TextKey).data(); }
};
