// Arbitrary bytes from the collector session, fed to the request classes and the listener. The
// first byte picks the road:
// - even: the rest is one record's payload, decoded through the request dispatch; a request
//   that decodes must clone to the same bytes, and encode to bytes that decode and encode to
//   the same bytes again;
// - odd: the rest is what a new connection sends the listener before it closes its side: the
//   listener reads the first record from it and answers, refuses or closes, as it would for a
//   data collector. A PING that passes reaches a server that refuses the connection, so every
//   connection ends closed by the listener.
#include "agent/protocol/ZEVCollectorAdmission.h"
#include "agent/protocol/ZEVPingRequest.h"
#include "agent/protocol/ZEVProfilerSocketMonitor.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/protocol/ZEVRequest.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVTransportableData.h"
#include "fuzz/support/FuzzRecords.h"
#include "platform/services/TAV6.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Claims every PING of process 4242 and refuses the connection, so the listener closes it.
class RefusingAdmission : public ZEVCollectorAdmission {
public:
    int isThisPingExpected(const ZEVPingRequest&) override { return 0; }
    int takeRemotePMISocket(ZEVSocketConnection*) override { return 0; }
    _HandOver handOver(ZEVSocketConnection*, const ZEVPingRequest& ping, const Answer& answer) override {
        int claimed = ping.getProcessId() == 4242 ? 1 : 0;
        answer(claimed);
        return claimed ? Refused : NoServer;
    }
};

RefusingAdmission admission;
ZEVProfilerSocketMonitor* listener = nullptr;

bool setUp() {
    // Refused records are traced as errors; thousands a second would drown the run.
    TAV6_Configure("*=0");
    signal(SIGPIPE, SIG_IGN);
    ZEVProtocol::registerProtocol();
    listener = new ZEVProfilerSocketMonitor(0, &admission);
    ZEVProfilerSocketMonitor::Timing timing;
    timing.acceptSeconds = 1;
    timing.firstFrameSeconds = 5;
    listener->setTiming(timing);
    listener->startBackgroundThread();
    while (listener->getBoundPort() == 0) usleep(1000);
    return true;
}

void decodePayload(const std::uint8_t* data, std::size_t size) {
    ZEVBuffer buffer;
    buffer.append(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(buffer));
    auto* request = dynamic_cast<ZEVRequest*>(record.get());
    if (!request) return;
    RWCString once = zevfuzz::encode(*request);
    std::unique_ptr<ZEVTransportableData> copy(request->clone());
    if (!copy || zevfuzz::encode(*copy) != once) __builtin_trap();
    // Decoding always leaves a correlator id, so the bytes come back alike once more.
    zevfuzz::expectDecodesAlike(once);
}

void connectAndSend(const std::uint8_t* data, std::size_t size) {
    int peer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (peer < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener->getBoundPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::size_t done = 0;
        while (done < size) {
            ssize_t n = ::send(peer, data + done, size - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::shutdown(peer, SHUT_WR);
        // Whatever the listener answers, it ends by closing the connection.
        // libFuzzer's timer signal interrupts the wait; only 30 s of silence is a stall.
        char sink[512];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) __builtin_trap();
            pollfd p{peer, POLLIN, 0};
            int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) __builtin_trap();
            ssize_t n = ::recv(peer, sink, sizeof sink, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
        }
    }
    ::close(peer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = setUp();
    (void)ready;
    return zevfuzz::takeRoad(data, size, decodePayload, connectAndSend);
}
