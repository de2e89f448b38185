// What the protocol tests share: the agent environment (message log, product events) with the
// protocol's classes registered, a record's payload as the agent encodes it, a record rebuilt
// from a payload by the agent's decoder, the PING of a data collector and the listener's
// answer as the test encoder writes them, a patient wait for what another thread does, and a
// started listener on a free port.
#pragma once

#include "agent/protocol/ZEVProfilerSocketMonitor.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/protocol/ZEVRequest.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace protocoltest {

// One environment for a whole test program, with the shipped message catalogue; a peer that
// goes away must not end the program with SIGPIPE.
class AgentEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);
        environment = std::make_unique<ZEVAgentEnvironment>();
        ZEVProtocol::registerProtocol();
    }
    void TearDown() override { environment.reset(); }

private:
    std::unique_ptr<ZEVAgentEnvironment> environment;
};

using zevtest::Bytes;

inline Bytes encode(const ZEVTransportableData& record) {
    ZEVBuffer buffer;
    record.stream(buffer);
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    return Bytes(bytes, bytes + buffer.length());
}

inline std::unique_ptr<ZEVTransportableData> decode(const Bytes& payload) {
    ZEVProtocol::registerProtocol();
    ZEVBuffer buffer;
    buffer.append(reinterpret_cast<const char*>(payload.data()), payload.size());
    return std::unique_ptr<ZEVTransportableData>(ZEVTransportableData::buildFromBuffer(buffer));
}

// The request a payload decodes to, or null when it is none.
template <class T>
std::unique_ptr<T> decodeAs(const Bytes& payload) {
    std::unique_ptr<ZEVTransportableData> record = decode(payload);
    T* typed = dynamic_cast<T*>(record.get());
    if (typed) record.release();
    return std::unique_ptr<T>(typed);
}

// A request payload's header: encoding 0, data type 1, the request type.
inline zevtest::WireWriter requestHeader(int requestType) {
    zevtest::WireWriter writer;
    writer.header(0, 1, static_cast<std::uint32_t>(requestType));
    return writer;
}

// A data collector's PING: correlator id, process id, both build levels (a workload level of 0
// is left out) and the ping source (0 left out: a data collector).
inline zevtest::WireWriter ping(long long id, long long pid, long long profilerLevel, long long workloadLevel,
                                long long source = 0) {
    zevtest::WireWriter w = requestHeader(1);
    w.numeric(13, id).numeric(4, pid).numeric(24, profilerLevel);
    if (workloadLevel) w.numeric(25, workloadLevel);
    if (source) w.numeric(1340, source);
    return w;
}

// The listener's answer to a PING: its correlator id, the OK flag and the response data.
inline zevtest::WireWriter answer(long long id, bool ok, long long data) {
    zevtest::WireWriter w = requestHeader(5);
    w.numeric(13, id).numeric(14, ok ? 2 : 1);
    if (data) w.numeric(15, data);
    return w;
}

// True once the condition holds, looking every 10 ms; false when it still does not after
// `millis` (a limit for what should happen at once).
inline bool eventually(const std::function<bool()>& condition, int millis = 30000) {
    for (int waited = 0; waited < millis; waited += 10) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// A listener on a free port that admits through `admission`, started, its port bound; the
// accept period is 1 s so that deleting it is quick.
inline std::unique_ptr<ZEVProfilerSocketMonitor> startListener(ZEVCollectorAdmission* admission,
                                                               long firstFrameSeconds) {
    auto listener = std::make_unique<ZEVProfilerSocketMonitor>(0, admission);
    ZEVProfilerSocketMonitor::Timing timing;
    timing.acceptSeconds = 1;
    timing.firstFrameSeconds = firstFrameSeconds;
    listener->setTiming(timing);
    EXPECT_EQ(listener->startBackgroundThread(), 1);
    EXPECT_TRUE(eventually([&] { return listener->getBoundPort() != 0; }));
    return listener;
}

}  // namespace protocoltest
