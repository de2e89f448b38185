// What the protocol tests share: a record's payload as the agent encodes it, and a record
// rebuilt from a payload by the agent's decoder, with the protocol's classes registered.
#pragma once

#include "agent/protocol/ZEVProtocol.h"
#include "agent/protocol/ZEVRequest.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVTransportableData.h"
#include "tests/support/WireBytes.h"

#include <memory>

namespace protocoltest {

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
