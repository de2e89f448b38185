// One on-demand profiler collection that a table request's thread hands to its server's
// profiler monitor thread, the only thread that polls the data collector.
//
// Ownership: the request lives on the stack of the thread that waits for it; the server's
// queue holds it by pointer, under the server lock, until the monitor takes it out. The
// monitor answers every request it takes out (process or post) exactly once; the waiting
// thread reads the result only after the answer.
#pragma once

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/runtime/ZEVCollectable.h"
#include "agent/runtime/ZEVEvent.h"
#include "agent/runtime/ZEVReturnCode.h"

class ZEVApplicationServerBase::CollectProfilerSampleRequest : public ZEVCollectable {
public:
    // The anchor is borrowed from the caller; the result starts OK.
    explicit CollectProfilerSampleRequest(const ZEVResourceAnchor* anchor) : anchor(anchor) {}
    CollectProfilerSampleRequest(const CollectProfilerSampleRequest&) = delete;
    CollectProfilerSampleRequest& operator=(const CollectProfilerSampleRequest&) = delete;

    // Waits, without limit, for the answer and returns it.
    ZEVReturnCode wait() {
        done.wait();
        return result;
    }
    void post(const ZEVReturnCode& rc) {
        result = rc;
        done.post();
    }
    // Polls the server's data collector for the anchor (on the monitor thread) and answers.
    ZEVReturnCode process(ZEVApplicationServerBase* server) {
        ZEVReturnCode rc(server->takeSampleFromProfiler(anchor));
        post(rc);
        return rc;
    }
    const ZEVResourceAnchor* getAnchor() const { return anchor; }

private:
    const ZEVResourceAnchor* anchor;
    ZEVEvent done;
    ZEVReturnCode result;
};
