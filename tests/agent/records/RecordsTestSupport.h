// What the record tests share: the agent environment (its message log carries message 79),
// the golden frames of fixtures/collector-records.hex, and small helpers around buffers and
// captured trace lines.
#pragma once

#include "agent/records/ZEVBuffer.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "platform/services/TAV6.h"
#include "tests/agent/records/RecordDoubles.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace recordstest {

using zevtest::Bytes;

// One environment for the whole test program, with the shipped message catalogue.
class AgentEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        environment = std::make_unique<ZEVAgentEnvironment>();
        fixtures::registerAll();
    }
    void TearDown() override { environment.reset(); }

private:
    std::unique_ptr<ZEVAgentEnvironment> environment;
};

// Every frame of the golden file, by name.
inline const std::map<std::string, Bytes>& goldenFrames() {
    static const std::map<std::string, Bytes> frames = [] {
        std::map<std::string, Bytes> out;
        std::ifstream in(std::string(ZEV_RECORDS_FIXTURE_DIR) + "/collector-records.hex");
        if (!in) throw std::runtime_error("collector-records.hex not found");
        std::string line, name, hex;
        auto flush = [&] {
            if (!name.empty()) out[name] = zevtest::fromHex(hex);
            hex.clear();
        };
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            if (line[0] == '[') {
                flush();
                name = line.substr(1, line.find(']') - 1);
            } else {
                hex += line + "\n";
            }
        }
        flush();
        return out;
    }();
    return frames;
}

inline const Bytes& goldenFrame(const std::string& name) {
    auto found = goldenFrames().find(name);
    if (found == goldenFrames().end()) throw std::runtime_error("no golden frame " + name);
    return found->second;
}

// The frame without its 4-byte length.
inline Bytes goldenPayload(const std::string& name) {
    const Bytes& frame = goldenFrame(name);
    return Bytes(frame.begin() + 4, frame.end());
}

inline Bytes bytesOf(const RWCString& s) {
    return Bytes(reinterpret_cast<const unsigned char*>(s.data()),
                 reinterpret_cast<const unsigned char*>(s.data()) + s.length());
}

// An unbound buffer holding the bytes, as if received.
inline std::unique_ptr<ZEVBuffer> bufferOf(const Bytes& bytes) {
    std::unique_ptr<ZEVBuffer> buffer(new ZEVBuffer());
    buffer->append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return buffer;
}

inline Bytes encode(const ZEVTransportableData& record) {
    ZEVBuffer buffer;
    record.stream(buffer);
    return bytesOf(buffer);
}

inline std::unique_ptr<ZEVTransportableData> decode(const Bytes& payload) {
    auto buffer = bufferOf(payload);
    return std::unique_ptr<ZEVTransportableData>(ZEVTransportableData::buildFromBuffer(*buffer));
}

// Captured lines whose text holds every one of the pieces.
inline std::size_t countLines(const std::vector<TAV6_CapturedLine>& lines, std::initializer_list<std::string> pieces) {
    std::size_t n = 0;
    for (const auto& line : lines) {
        bool all = true;
        for (const auto& piece : pieces) all = all && line.text.find(piece) != std::string::npos;
        if (all) ++n;
    }
    return n;
}

// Sets one component's trace flags for a scope.
class TraceFlags {
public:
    TraceFlags(const char* component, unsigned flags) : name(component), previous(TAV6_FlagsFor(component)) {
        TAV6_SetFlags(component, flags);
    }
    ~TraceFlags() { TAV6_SetFlags(name, previous); }
    TraceFlags(const TraceFlags&) = delete;
    TraceFlags& operator=(const TraceFlags&) = delete;

private:
    const char* name;
    unsigned previous;
};

}  // namespace recordstest
