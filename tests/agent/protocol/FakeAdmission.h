// The agent's server list and PMI data collector as the listener's admission sees them, for
// the protocol tests: the first server in list order whose process id matches, that is running
// and not excluded, claims a PING; it takes the connection or refuses it.
#pragma once

#include "agent/protocol/ZEVCollectorAdmission.h"
#include "agent/protocol/ZEVPingRequest.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace protocoltest {

class FakeAdmission : public ZEVCollectorAdmission {
public:
    struct Server {
        long long pid;
        bool running;
        bool excluded;
        bool takes;
        std::vector<ZEVSocketConnection*> taken;
    };

    int isThisPingExpected(const ZEVPingRequest&) override { return expectRemotePMI; }
    int takeRemotePMISocket(ZEVSocketConnection* connection) override {
        std::lock_guard<std::mutex> hold(lock);
        if (takeRemotePMI) pmiTaken.push_back(connection);
        return takeRemotePMI;
    }
    _HandOver handOver(ZEVSocketConnection* connection, const ZEVPingRequest& ping, const Answer& answer) override {
        if (ping.getProcessId() == stallPid) {
            // A server whose hand-over waits on its collector, which never answers.
            answer(1);
            std::unique_lock<std::mutex> hold(gateLock);
            ++stalled;
            gate.notify_all();
            gate.wait(hold, [this] { return gateOpen; });
            return Refused;
        }
        std::lock_guard<std::mutex> hold(lock);
        for (Server& server : servers) {
            if (server.pid != ping.getProcessId() || !server.running || server.excluded) continue;
            answer(1);
            if (!server.takes) return Refused;
            server.taken.push_back(connection);
            return Taken;
        }
        answer(0);
        return NoServer;
    }

    // The connections server i holds, once the listener has handed them over.
    std::vector<ZEVSocketConnection*> takenBy(std::size_t i) {
        std::lock_guard<std::mutex> hold(lock);
        return servers[i].taken;
    }

    // Lets every stalled hand-over end.
    void openGate() {
        std::lock_guard<std::mutex> hold(gateLock);
        gateOpen = true;
        gate.notify_all();
    }
    bool waitForStalled(int count, int millis) {
        std::unique_lock<std::mutex> hold(gateLock);
        return gate.wait_for(hold, std::chrono::milliseconds(millis), [&] { return stalled >= count; });
    }

    std::mutex lock;
    std::vector<Server> servers;
    // PINGs of this process id stall in their hand-over until openGate.
    long long stallPid = -1;
    std::mutex gateLock;
    std::condition_variable gate;
    bool gateOpen = false;
    int stalled = 0;
    std::atomic<int> expectRemotePMI{0};
    std::atomic<int> takeRemotePMI{0};
    std::vector<ZEVSocketConnection*> pmiTaken;
};

}  // namespace protocoltest
