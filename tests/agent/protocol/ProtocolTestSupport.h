// What the protocol tests share: the agent environment (message log, product events) with the
// protocol's classes registered, a record's payload as the agent encodes it, and a record
// rebuilt from a payload by the agent's decoder.
#pragma once

#include "agent/protocol/ZEVProtocol.h"
#include "agent/protocol/ZEVRequest.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <memory>

namespace protocoltest {

// One environment for a whole test program, with the shipped message catalogue; a peer that
// goes away must not end the program with SIGPIPE.
class AgentEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!std::getenv("ZEV_MSG_PATH")) setenv("ZEV_MSG_PATH", ZEV_PROTOCOL_MESSAGES_DIR, 1);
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

}  // namespace protocoltest
