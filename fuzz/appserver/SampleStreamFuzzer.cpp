// Arbitrary bytes as a data collector's answer to a full poll: a server (WebSphere 5 class)
// holds one end of a socket pair as its collector connection, the input is written to the
// other end, which then closes its sending side, and the server polls through its real road
// (the poll, the stream, the filing, the retirement; a failed stream drops the connection).
// The server must neither crash nor leak, and it must keep serving: afterwards a sound
// stream on a fresh connection is read to its end and its thread sample is filed. One server
// lives through the whole run, as a server lives through its collectors' sessions, so what a
// stream leaves behind (abbreviations, anchors) meets the streams that follow.
#include "agent/anchors/ZEVThreadAnchor.h"
#include "agent/appserver/ZEVApplicationServerV5.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/records/ZEVSocketConnection.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "platform/services/TAV6.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

const unsigned Pid = 4242;

class FuzzServer : public ZEVApplicationServerV5 {
public:
    FuzzServer() : ZEVApplicationServerV5("fuzz", Running, MonitoredServerType, Pid, "", "", 0) {
        // An unread answer or a stalled read ends in a second, never in the default minutes.
        socketReceiveTimeout = 1;
        profilerCollectionMask = 0x3FFF;
        startedCollectingProfilerData(1);
        startedCollectingWorkloadData(1);
        startedCollectingGCData(1);
        startedCollectingHeapData(1);
    }
    ~FuzzServer() override { detach(); }
    // The connection stays the caller's: without a listener nobody else would delete it.
    void attach(ZEVSocketConnection* connection) {
        connection->setSendTimeout(1);
        profilerConnection = connection;
    }
    void detach() { profilerConnection = nullptr; }
    unsigned poll() {
        ZEVResourceAnchor everything(ZEVSample::FullPollQuerySampleType, "");
        return takeSampleFromProfiler(&everything);
    }
};

// A poll answered by `stream` on a fresh socket pair; answers the poll's result.
unsigned pollWith(FuzzServer& server, const std::uint8_t* stream, std::size_t size) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) __builtin_trap();
    std::unique_ptr<ZEVSocketConnection> connection(new ZEVSocketConnection(ends[0], 0, "fuzz"));
    const int peer = ends[1];
    // The whole stream is written before the poll, without a thread of its own (threads cost
    // more than the poll). What the pair cannot hold is cut off, which makes it a stream cut
    // midway; inputs stay far below the pair's buffers anyway. What the server sends back
    // stays unread.
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::send(peer, stream + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::shutdown(peer, SHUT_WR);
    server.attach(connection.get());
    unsigned rc = server.poll();
    server.detach();
    connection.reset();
    ::close(peer);
    return rc;
}

void putBig(std::vector<std::uint8_t>& out, unsigned long long value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One frame: the length, then the sample header (encoding 0, data type 2, the type) and the
// numeric and string fields.
void putSample(std::vector<std::uint8_t>& out, unsigned type, const std::vector<std::pair<int, long long>>& numbers,
               const std::vector<std::pair<int, std::string>>& texts) {
    std::vector<std::uint8_t> payload;
    putBig(payload, 0, 2);
    putBig(payload, 2, 2);
    putBig(payload, type, 4);
    for (const auto& field : numbers) {
        putBig(payload, 1, 4);
        putBig(payload, static_cast<unsigned>(field.first), 4);
        putBig(payload, static_cast<unsigned long long>(field.second), 8);
    }
    for (const auto& field : texts) {
        putBig(payload, 2, 4);
        putBig(payload, static_cast<unsigned>(field.first), 4);
        putBig(payload, field.second.size(), 4);
        payload.insert(payload.end(), field.second.begin(), field.second.end());
    }
    putBig(out, payload.size(), 4);
    out.insert(out.end(), payload.begin(), payload.end());
}

// One thread sample of thread 1, then the end marker.
std::vector<std::uint8_t> soundStream() {
    std::vector<std::uint8_t> out;
    putSample(out, 10, {{4, Pid}, {2, 1}, {304, 25}}, {{301, "main"}});
    putSample(out, 998, {}, {});
    return out;
}

unsigned countOne(ZEVSampleCallbackParms* parms, const void*, const ZEVApplicationServerBase*) {
    ++*reinterpret_cast<int*>(parms);
    return 0;
}

bool setUp() {
    TAV6_Configure("*=0");
    signal(SIGPIPE, SIG_IGN);
    ZEVProtocol::registerProtocol();
    ZEVProfilerSamples::registerSampleClasses();
    ZEVWorkloadSamples::registerSampleClasses();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = setUp();
    (void)ready;
    static const std::vector<std::uint8_t> sound = soundStream();
    static FuzzServer& server = *new FuzzServer;
    pollWith(server, data, size);
    if (pollWith(server, sound.data(), sound.size()) != 0) __builtin_trap();
    ZEVThreadAnchor thread(Pid, 1);
    int found = 0;
    server.returnSamples(&countOne, reinterpret_cast<ZEVSampleCallbackParms*>(&found), &thread,
                         ZEVResourceAnchor::NormalSample);
    if (found != 1) __builtin_trap();
    return 0;
}
