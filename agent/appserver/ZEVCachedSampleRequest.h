// One recent on-demand collection of a server: when it was made and a copy of the query
// that asked for it. While it is younger than the server's MinimumSamplingInterval, a
// matching query is answered from the stored samples without collecting again. Its age is
// told on the steady clock (ZEVSteadyClock): a step of the time of day must not make an old
// collection count as recent.
//
// Ownership: the request owns its anchor copy. The server keeps its requests, oldest first,
// under its server lock.
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/runtime/ZEVCollectable.h"

class ZEVApplicationServerBase::CachedSampleRequest : public ZEVCollectable {
public:
    // The time (seconds on the steady clock) and a clone of the query.
    CachedSampleRequest(unsigned long requestTime, const ZEVResourceAnchor& query);
    CachedSampleRequest(const CachedSampleRequest& other);
    CachedSampleRequest& operator=(const CachedSampleRequest& other);
    ~CachedSampleRequest() override;

    RWClassID isA() const override { return 32732; }
    const ZEVResourceAnchor* getRequest() const { return request; }
    unsigned long getRequestTime() const { return requestTime; }

private:
    unsigned long requestTime;
    ZEVResourceAnchor* request;
};
