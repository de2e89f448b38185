// What the fuzzers of collector records share: the input's first byte picks one of two roads
// for the rest, a record's bytes as the agent encodes it, and the check that those bytes
// decode and encode alike again (a trap, which the fuzzer reports, when they do not).
// Header only: each fuzzer links the record library itself.
#pragma once

#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVTransportableData.h"
#include "platform/rw/RWCString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zevfuzz {

typedef void (*Road)(const std::uint8_t* data, std::size_t size);

// An even first byte sends the rest of the input down `even`, an odd one down `odd`; an
// empty input goes nowhere. Answers 0, as libFuzzer's entry point does.
inline int takeRoad(const std::uint8_t* data, std::size_t size, Road even, Road odd) {
    if (size == 0) return 0;
    (data[0] % 2 == 0 ? even : odd)(data + 1, size - 1);
    return 0;
}

inline RWCString encode(const ZEVTransportableData& record) {
    ZEVBuffer buffer;
    record.stream(buffer);
    return RWCString(buffer.data(), buffer.length());
}

// `once` is what a decoded record encoded to: decoding it must give a record that encodes to
// the same bytes.
inline void expectDecodesAlike(const RWCString& once) {
    ZEVBuffer again;
    again.append(once.data(), once.length());
    std::unique_ptr<ZEVTransportableData> second(ZEVTransportableData::buildFromBuffer(again));
    if (!second || encode(*second) != once) __builtin_trap();
}

}  // namespace zevfuzz
