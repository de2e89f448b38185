// Receiving frames of one size over loopback TCP: a thread of the benchmark sends the same
// frame again and again, the agent's connection receives one frame per iteration. Small frames
// are what every exchange with a data collector brings; large ones what a collector that sends
// long texts brings, where the cost is the memory the payload passes through.
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVServerSocket.h"
#include "agent/records/ZEVSocketConnection.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "bench/support/QuietAgentLog.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

void BM_ReceiveFrame(benchmark::State& state) {
    const std::size_t length = static_cast<std::size_t>(state.range(0));
    ZEVServerSocket server(0, "Bench Socket", 4);
    const int sender = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.getPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (server.ok() != 1 || sender < 0 || ::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("no loopback connection");
        return;
    }
    ZEVReturnCode rc;
    ZEVSocketConnection* connection = server.clientAccept(rc, 10);
    if (!connection) {
        state.SkipWithError("not accepted");
        return;
    }
    std::vector<unsigned char> frame(4 + length, 'x');
    frame[0] = static_cast<unsigned char>(length >> 24);
    frame[1] = static_cast<unsigned char>(length >> 16);
    frame[2] = static_cast<unsigned char>(length >> 8);
    frame[3] = static_cast<unsigned char>(length);
    std::atomic<bool> stopping{false};
    std::thread writer([&] {
        while (!stopping.load()) {
            std::size_t done = 0;
            while (done < frame.size()) {
                ssize_t n = ::send(sender, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
                if (n <= 0) return;
                done += static_cast<std::size_t>(n);
            }
        }
    });
    for (auto _ : state) {
        std::unique_ptr<ZEVBuffer> buffer(connection->receive(rc, 10, ZEVSocketConnection::TimeoutMessage));
        if (!buffer) {
            state.SkipWithError("receive failed");
            break;
        }
        benchmark::DoNotOptimize(buffer->data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(length));
    stopping = true;
    ::shutdown(sender, SHUT_RDWR);
    writer.join();
    server.deleteSocket(connection);
    ::close(sender);
}
BENCHMARK(BM_ReceiveFrame)->Arg(200)->Arg(64 << 10)->Arg(1 << 20)->Arg(10 << 20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    zevbench::quietAgentLog();
    ZEVAgentEnvironment environment;
    return zevbench::runSpecified(argc, argv);
}
