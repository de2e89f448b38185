// What the profiler-table tests, benchmark and fuzzer share: collector frames written with
// the test peer's own encoder (tests/support), decoded through the agent's record decoder
// and filed under a server as a poll files them (method summaries made by the poll's
// summarising), the fixture polls of one thread, one method and one monitor, and a server
// whose on-demand profiler polls find the samples a test filed. Everything runs on the
// calling thread.
#pragma once

#include "RoadRecorder.h"
#include "ServerTablesKit.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/records/ZEVSample.h"
#include "agent/tables/ZEVTableGroup.h"
#include "tests/support/WireBytes.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace proftables {

// One collector sample: its type, numeric keys and string keys.
struct Frame {
    int type;
    std::map<int, long long> numbers;
    std::map<int, std::string> texts;
};

// The frame's record payload, as the collector sends it (without the length word).
zevtest::WireWriter encode(const Frame& frame);
// The sample the agent's decoder builds from the payload (null when it builds none).
std::unique_ptr<ZEVSample> decode(const zevtest::WireWriter& payload);

// Files the frames under the server as one poll with the interval id, through the poll's own
// filing (ZEVPollFiling): each is encoded, decoded and filed, with the summaries its class
// makes (method usage into method summaries).
// Answers the number of samples decoded.
int filePoll(ZEVApplicationServerBase& server, const std::vector<Frame>& frames, unsigned intervalId);

// The fixture: thread 3 "WebContainer : 3" of process `pid`, its method
// com/shop/cart/OrderService.addLine (Ljava/lang/String;I)V and its contention on
// java/util/Hashtable in that method, as poll 1 (an interval before `now`) and poll 2 (at
// `now`) report them; every interval is 60 seconds.
std::vector<Frame> fixturePoll(unsigned pid, int poll, unsigned long now);

extern const char* const ThreadName;
extern const char* const ClassName;
extern const char* const MethodName;
extern const char* const MethodSignature;
extern const char* const MonitorClass;

// A server whose on-demand profiler polls answer at once from what the test filed.
class ProfilerTableServer : public TableServer {
public:
    using TableServer::TableServer;
    unsigned getOnDemandProfilerSamples(const ZEVResourceAnchor*) override {
        ++onDemandPolls;
        return 0;
    }
    int onDemandPolls = 0;
};

// Two running servers of a test's recording class under a started agent, and the requests a
// test makes of them: one server's subnode, both, and a table's rows after a fresh sample.
template <class Server> class TwoServerTables : public AppServerAgent {
protected:
    // Starts the agent on the two servers `names`, each keeping history and sampling afresh
    // whenever asked (with `attributes` first), registers the group's tables and loads them
    // as the agent does. Answers the number of tables loaded.
    int startOnTwo(const std::string (&names)[2], const ZEVTableGroup& group, const std::string& attributes = "",
                   const std::string& agentAttributes = "") {
        const std::string all =
            attributes + " CollectHistorical=\"ALL\" MinimumSamplingInterval=\"0\" JVMProfilerSampleInterval=\"0\"";
        startAgent("<MonitorAppServer Name=\"" + names[0] + "\"" + all + "/>\n" + "<MonitorAppServer Name=\"" +
                       names[1] + "\"" + all + "/>\n",
                   "", agentAttributes);
        group.registerTables();
        return ZEVTableLoader::loadTables();
    }
    // Forgets the requests and the group's table managers before the agent stops.
    void releaseTables(const ZEVTableGroup& group) {
        FrameworkTest::Reset();
        group.releaseManagers();
        ZEVTableLoader::reset();
    }
    // Creates, starts and defines the servers `names` with the process ids; `setUp` sets each
    // one's collections before the agent learns of it.
    void addServers(const std::string (&names)[2], const unsigned (&pids)[2],
                    void (*setUp)(Server&) = nullptr) {
        for (std::size_t i = 0; i < 2; ++i) {
            auto* server = new Server(names[i].c_str(), Server::Running, pids[i]);
            server->init();
            if (setUp)
                setUp(*server);
            servers.push_back(server);
            agent->defineNewAppServer(server);
        }
    }
    std::string subnode(int i) const { return servers[static_cast<std::size_t>(i)]->getSubnodeName(); }
    RequestDetail one(int i = 0) const {
        RequestDetail detail;
        detail.AddSubnode(subnode(i));
        return detail;
    }
    RequestDetail both() const { return one(0).AddSubnode(subnode(1)); }
    std::vector<std::string> rowsOf(const char* table, RequestDetail detail) {
        auto request = FrameworkTest::Open(table, std::move(detail));
        EXPECT_TRUE(request) << table;
        if (!request)
            return {};
        EXPECT_TRUE(request->TakeSample());
        return request->Rows();
    }
    void clearCalls() {
        for (Server* server : servers)
            server->calls.clear();
    }

    std::vector<Server*> servers;
};

}  // namespace proftables
