/*
 * Turns test frames into agent samples and files them. encode writes a frame with the test peer's
 * wire writer, and decode runs those bytes through the agent's record decoder. filePoll does both
 * for a poll's frames before handing every sample to one ZEVPollFiling. fixturePoll builds the
 * thread, method and contention frames of polls 1 and 2.
 */
#include "ProfilerTablesKit.h"

#include "agent/appserver/ZEVPollFiling.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVTransportableData.h"
#include "platform/rw/RWOrdered.h"

namespace proftables {

const char* const ThreadName = "WebContainer : 3";
const char* const ClassName = "com/shop/cart/OrderService";
const char* const MethodName = "addLine";
const char* const MethodSignature = "(Ljava/lang/String;I)V";
const char* const MonitorClass = "java/util/Hashtable";

zevtest::WireWriter encode(const Frame& frame) {
    zevtest::WireWriter w;
    // Numbers are written before texts, and each group is in ascending key order, since both are
    // std::map.
    w.header(0, 2, static_cast<std::uint32_t>(frame.type));
    for (const auto& [key, value] : frame.numbers) w.numeric(key, value);
    for (const auto& [key, text] : frame.texts) w.string(key, text);
    return w;
}

std::unique_ptr<ZEVSample> decode(const zevtest::WireWriter& payload) {
    ZEVBuffer buffer;
    buffer.append(reinterpret_cast<const char*>(payload.bytes().data()), payload.bytes().size());
    // A record that is not a ZEVSample is deleted with record on return, and null is answered. A
    // null build also answers null, as dynamic_cast of null gives null.
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(buffer));
    auto* sample = dynamic_cast<ZEVSample*>(record.get());
    // Ownership moves from record to the returned pointer only when the record is a sample.
    if (sample) record.release();
    return std::unique_ptr<ZEVSample>(sample);
}

int filePoll(ZEVApplicationServerBase& server, const std::vector<Frame>& frames, unsigned intervalId) {
    int decoded = 0;
    RWOrdered samples;
    for (const Frame& frame : frames) {
        std::unique_ptr<ZEVSample> sample = decode(encode(frame));
        // Frames that decode to nothing are skipped and not counted, so a caller can compare the
        // answer with frames.size().
        if (!sample) continue;
        ++decoded;
        samples.insert(sample.release());
    }
    // Filed, with their summaries, as the end of a collector's poll files them.
    ZEVPollFiling filing(server, intervalId);
    // finish runs once, after the loop, and gets every decoded sample of the poll together.
    filing.finish(samples);
    return decoded;
}

std::vector<Frame> fixturePoll(unsigned pid, int poll, unsigned long now) {
    // Any poll other than 2 is read as poll 1, dated 60 seconds before now.
    const bool second = poll == 2;
    const long long time = static_cast<long long>(second ? now : now - 60);
    const long long p = pid;
    // Interval figures: each poll reports what its interval counted.
    Frame thread{10,
                 {{20, time}, {21, 60}, {4, p}, {2, 3},
                  {304, second ? 12 : 6}, {305, second ? 300 : 120}, {306, second ? 9 : 4},
                  {307, second ? 450 : 200}, {308, second ? 1200 : 600}, {309, second ? 98304 : 65536},
                  {310, 1000}, {311, second ? 250 : 100}, {312, second ? 30 : 10}, {313, second ? 45 : 20},
                  {314, 1000}, {315, 300}, {316, second ? 5000 : 2400}},
                 {{301, ThreadName}, {302, "main"}, {303, "WebContainer"}}};
    // The method and contention frames carry the same class, method and signature under keys 10,
    // 11 and 320.
    Frame method{11,
                 {{20, time}, {21, 60}, {4, p}, {2, 3},
                  {304, second ? 5 : 2}, {305, second ? 150 : 60}, {306, second ? 3 : 1},
                  {307, second ? 90 : 40}, {308, second ? 400 : 200}, {309, second ? 32768 : 16384},
                  {310, 1000}, {314, 1000}, {315, 300}, {321, second ? 120 : 40}, {322, second ? 80 : 20}},
                 {{10, ClassName}, {11, MethodName}, {320, MethodSignature}}};
    Frame contention{12,
                     {{20, time}, {21, 60}, {4, p}, {2, 3},
                      {304, second ? 4 : 1}, {305, second ? 180 : 50}, {306, second ? 2 : 1},
                      {307, second ? 70 : 30}, {314, 1000}},
                     {{10, ClassName}, {11, MethodName}, {320, MethodSignature}, {330, MonitorClass}}};
    return {thread, method, contention};
}

}  // namespace proftables
