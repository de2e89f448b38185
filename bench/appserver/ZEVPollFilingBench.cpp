// One poll of a large server over loopback TCP: 20 000 method samples whose class, method and
// signature are 200 bytes each, then the end record, received, decoded and filed with their
// summaries by the server's poll steps (collectDataFromProfilerSocket and ZEVPollFiling). The
// poll names the same methods every time, as a steady server's do, so the server's anchors stay
// as they are after the first. A thread of the benchmark plays the collector: it reads each
// poll request and answers it with the whole stream.
//
// poll_filed_at_end gathers the whole poll and files it at its end, as a poll was filed before
// it was filed as it arrives; poll_filed_as_it_arrives hands the samples to the filing while
// the stream arrives. Counter: samples per second (items). What a poll holds is measured by
// the tests and scripts/collector-budget.sh, not here.
#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/appserver/ZEVPollFiling.h"
#include "agent/protocol/ZEVPollRequest.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVServerSocket.h"
#include "agent/records/ZEVSocketConnection.h"
#include "bench/support/LargeApplication.h"
#include "platform/rw/RWOrdered.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::size_t Methods = 20000;
using zevbench::BenchServer;

// The payload after its 4-byte big-endian length.
void appendFrame(std::vector<unsigned char>& stream, const unsigned char* payload, std::size_t length) {
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<unsigned char>(length >> shift));
    stream.insert(stream.end(), payload, payload + length);
}

// The whole answer to one poll: the method samples and the end record, framed.
std::vector<unsigned char> pollStream() {
    std::vector<unsigned char> stream;
    ZEVBuffer payload;
    for (std::size_t i = 0; i < Methods; ++i) {
        std::unique_ptr<ZEVSample> sample = zevbench::largeApplicationMethod(i);
        payload.reset();
        sample->stream(payload);
        appendFrame(stream, reinterpret_cast<const unsigned char*>(payload.data()), payload.length());
    }
    // The end record is a sample header of its own type and no field.
    std::vector<unsigned char> end(payload.data(), payload.data() + 8);
    end[4] = 0;
    end[5] = 0;
    end[6] = ZEVSample::EndSampleType >> 8;
    end[7] = ZEVSample::EndSampleType & 0xFF;
    appendFrame(stream, end.data(), end.size());
    return stream;
}

bool readExactly(int socket, unsigned char* into, std::size_t bytes) {
    while (bytes > 0) {
        ssize_t n = ::recv(socket, into, bytes, 0);
        if (n <= 0) return false;
        into += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sendAll(int socket, const std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The collector: answers each poll request with the stream until the connection goes.
void answerPolls(int socket, const std::vector<unsigned char>& stream) {
    std::vector<unsigned char> request;
    for (;;) {
        unsigned char word[4];
        if (!readExactly(socket, word, 4)) return;
        request.resize((std::size_t{word[0]} << 24) | (std::size_t{word[1]} << 16) | (std::size_t{word[2]} << 8) |
                       word[3]);
        if (!readExactly(socket, request.data(), request.size()) || !sendAll(socket, stream)) return;
    }
}

void BM_Poll(benchmark::State& state, bool asItArrives) {
    ZEVServerSocket listener(0, "Bench Socket", 4);
    const int collector = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener.getPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener.ok() != 1 || collector < 0 ||
        ::connect(collector, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("no loopback connection");
        return;
    }
    ZEVReturnCode rc;
    ZEVSocketConnection* connection = listener.clientAccept(rc, 10);
    if (!connection) {
        state.SkipWithError("not accepted");
        return;
    }
    const std::vector<unsigned char> stream = pollStream();
    std::thread answering([&] { answerPolls(collector, stream); });
    BenchServer server;
    unsigned intervalId = 0;
    const auto onePoll = [&]() {
        ZEVPollRequest poll(0x400, "", "", "", "", "", "", 0);
        RWOrdered samples;
        ZEVPollFiling filing(server, ++intervalId);
        if (server.collectDataFromProfilerSocket(connection, poll, samples, asItArrives ? &filing : nullptr) != 0)
            return false;
        filing.finish(samples);
        return true;
    };
    // The first poll files the server's anchors; the timed ones find them, as a steady server's do.
    bool polled = onePoll();
    for (auto _ : state) {
        if (!polled || !(polled = onePoll())) {
            state.SkipWithError("the poll failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Methods));
    ::shutdown(collector, SHUT_RDWR);
    answering.join();
    listener.deleteSocket(connection);
    ::close(collector);
}

BENCHMARK_CAPTURE(BM_Poll, poll_filed_at_end, false)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_CAPTURE(BM_Poll, poll_filed_as_it_arrives, true)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

int main(int argc, char** argv) { return zevbench::runServerBenchmarks(argc, argv); }
