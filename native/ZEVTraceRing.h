#ifndef ZEV_NATIVE_ZEVTRACERING_H
#define ZEV_NATIVE_ZEVTRACERING_H

// The data collector's trace ring in native memory: a control block and a buffer of
// entryCount slots of entrySize bytes, both kept until the process ends. Java holds the
// control block's address as its handle.

#include <atomic>
#include <cstdint>
#include <cstddef>

struct ZEVTraceRing {
  std::int32_t entryCount;           // number of slots
  std::int32_t entrySize;            // bytes per slot
  char* bufferStart;                 // first byte of the slots (not cleared when allocated)
  char* bufferEnd;                   // bufferStart + entryCount * entrySize
  std::atomic<char*> nextEntry;      // slot the next write uses
};

// Creates a ring and returns its handle; 0 (and nothing allocated) when either size is 0 or
// less, when the buffer would exceed 2^31-1 bytes, or when memory runs out.
std::int64_t ZEVCreateTraceRing(std::int32_t entryCount, std::int32_t entrySize);

// Writes one entry of length bytes into the next slot: the slot is cleared, then at most
// entrySize bytes of text are copied (a text that fills the slot keeps no terminating zero).
// A handle that no ZEVCreateTraceRing of this process returned is ignored, so nothing outside
// a ring is ever written. Concurrent writers on one ring each get a slot of their own.
void ZEVWriteTraceRing(std::int64_t handle, const char* text, std::size_t length);

#endif
