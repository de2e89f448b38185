// Arbitrary bytes from the collector session, fed to the record decoder. The first byte
// picks the road:
// - even: the rest is one frame's payload, decoded as a record; a record that decodes must
//   encode to bytes that decode to the same bytes again;
// - odd: the rest is the byte stream of a connection, cut into frames by the agent's own
//   receive (length prefixes, the frame cap, a stream that ends inside a frame) and each
//   frame decoded.
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVSocketConnection.h"
#include "agent/records/ZEVTransportableData.h"
#include "fuzz/support/FuzzRecords.h"
#include "platform/services/TAV6.h"
#include "tests/agent/records/RecordDoubles.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

bool setUp() {
    // Refused records are traced as errors; thousands a second would drown the run.
    TAV6_Configure("*=0");
    fixtures::registerAll();
    return true;
}

void decodeAndCheck(ZEVBuffer& buffer) {
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(buffer));
    if (record) zevfuzz::expectDecodesAlike(zevfuzz::encode(*record));
}

void decodePayload(const std::uint8_t* data, std::size_t size) {
    ZEVBuffer buffer;
    buffer.append(reinterpret_cast<const char*>(data), size);
    decodeAndCheck(buffer);
}

void decodeStream(const std::uint8_t* data, std::size_t size) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    // Inputs stay far below the socket's buffer, so one write takes them whole.
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(ends[1], data + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(ends[1]);
    ZEVSocketConnection connection(ends[0], 0, "fuzz");
    for (;;) {
        ZEVReturnCode rc;
        std::unique_ptr<ZEVBuffer> buffer(connection.receive(rc, 0, ZEVSocketConnection::TimeoutMessage));
        if (!buffer) break;
        decodeAndCheck(*buffer);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = setUp();
    (void)ready;
    return zevfuzz::takeRoad(data, size, decodePayload, decodeStream);
}
