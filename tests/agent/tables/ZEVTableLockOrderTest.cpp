// The lock order of a table request against the shut-down's (under ThreadSanitizer): the
// agent lock comes before any server lock. A request by subnode holds its server's lock, not
// the agent's, while its rows are built; the shut-down holds the agent lock exclusively while
// it takes each server's lock. A nested query made while a row is built must therefore ask
// nothing of the agent lock, or the two wait for each other for good.
#include "AppServerTestKit.h"

#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/core/ZEVAgent.h"
#include "agent/tables/ZEVTableColumn.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

// What the request's callbacks see: set up by the test before the request starts.
struct RequestSide {
    std::promise<void> serverHeld;
    std::shared_future<void> agentHeldElsewhere;
    unsigned nestedRc = 99;
    int nestedSeen = 0;
    bool asked = false;
};
RequestSide* side = nullptr;

unsigned countNested(ZEVSampleCallbackParms*, const void*, const ZEVApplicationServerBase*) {
    ++side->nestedSeen;
    return 0;
}

// The row builder of the first sample: its server's lock is held (the road took it); it
// waits until another thread holds the agent lock exclusively, then asks for the row's
// further samples as a computed column does.
unsigned buildRow(ZEVSampleCallbackParms* parms, const void* sample, const ZEVApplicationServerBase* server) {
    if (side->asked) return 0;
    side->asked = true;
    side->serverHeld.set_value();
    side->agentHeldElsewhere.wait();
    ZEVTableRowContext context{nullptr, nullptr, nullptr, static_cast<const ZEVSample*>(sample), server, parms};
    side->nestedRc = context.nestedQuery(&countNested, ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(8), ""));
    return 0;
}

TEST_F(AppServerAgent, ANestedQueryAndTheShutDownOrderTheirLocksAlike) {
    startAgent("<MonitorAppServer Name=\"server1\"/>\n");
    ZEVAgent* agent = ZEVAgent::getAgent();
    RecordingServer* server = makeServer("server1", ZEVApplicationServerBase::Running).release();
    agent->defineNewAppServer(server);
    server->saveSample(new RoadSample(9, "first"), ZEVResourceAnchor::NormalSample, 1);
    for (const char* name : {"one", "two"})
        server->saveSample(new RoadSample(8, name), ZEVResourceAnchor::NormalSample, 1);

    RequestSide request;
    std::promise<void> agentHeld;
    request.agentHeldElsewhere = agentHeld.get_future().share();
    std::future<void> serverHeld = request.serverHeld.get_future();
    side = &request;

    unsigned requestRc = 99;
    std::thread requester([&] {
        const ZEVResourceAnchor query(static_cast<ZEVSample::_SampleType>(9), "");
        requestRc = agent->getSamples(&buildRow, nullptr, server->getSubnodeName(), &query,
                                      ZEVAgent::CurrentSamples, ZEVAgent::StoredSamplesOnly);
    });
    // The shut-down's order: the agent lock exclusively, then the server's lock.
    std::thread shutDown([&] {
        serverHeld.wait();
        agent->lock(ZEVExclusive);
        agentHeld.set_value();
        server->lock(ZEVExclusive);
        server->release(ZEVExclusive);
        agent->release(ZEVExclusive);
    });
    requester.join();
    shutDown.join();
    side = nullptr;

    EXPECT_EQ(requestRc, 0u);
    EXPECT_EQ(request.nestedRc, 0u);
    EXPECT_EQ(request.nestedSeen, 2);
}

}  // namespace
