#include "native/ZEVTraceRing.h"

#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

// Handles come back from Java as plain numbers; only those this library handed out are
// honoured. Rings are never freed, so a pointer found here stays valid.
std::mutex& registryLock() {
  static std::mutex lock;
  return lock;
}

std::unordered_set<const ZEVTraceRing*>& registry() {
  static auto* rings = new std::unordered_set<const ZEVTraceRing*>();
  return *rings;
}

ZEVTraceRing* findRing(std::int64_t handle) {
  if (handle == 0) {
    return nullptr;
  }
  auto* ring = reinterpret_cast<ZEVTraceRing*>(static_cast<std::uintptr_t>(handle));
  std::lock_guard<std::mutex> guard(registryLock());
  return registry().count(ring) != 0 ? ring : nullptr;
}

}  // namespace

std::int64_t ZEVCreateTraceRing(std::int32_t entryCount, std::int32_t entrySize) {
  if (entryCount <= 0 || entrySize <= 0) {
    return 0;
  }
  const std::int64_t bytes = static_cast<std::int64_t>(entryCount) * entrySize;
  if (bytes > INT32_MAX) {
    return 0;
  }
  char* buffer = new (std::nothrow) char[static_cast<std::size_t>(bytes)];
  auto* ring = new (std::nothrow) ZEVTraceRing;
  if (buffer == nullptr || ring == nullptr) {
    delete[] buffer;
    delete ring;
    return 0;
  }
  ring->entryCount = entryCount;
  ring->entrySize = entrySize;
  ring->bufferStart = buffer;
  ring->bufferEnd = buffer + bytes;
  ring->nextEntry.store(buffer, std::memory_order_relaxed);
  try {
    std::lock_guard<std::mutex> guard(registryLock());
    registry().insert(ring);
  } catch (const std::bad_alloc&) {
    delete[] buffer;
    delete ring;
    return 0;
  }
  return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(ring));
}

void ZEVWriteTraceRing(std::int64_t handle, const char* text, std::size_t length) {
  ZEVTraceRing* ring = findRing(handle);
  if (ring == nullptr || text == nullptr) {
    return;
  }
  const std::size_t size = static_cast<std::size_t>(ring->entrySize);
  // Claim the slot first, so that two writers never share one and no pointer ever runs past
  // the end of the buffer.
  char* next = ring->nextEntry.load(std::memory_order_relaxed);
  char* slot;
  do {
    slot = next >= ring->bufferEnd ? ring->bufferStart : next;
  } while (!ring->nextEntry.compare_exchange_weak(next, slot + size, std::memory_order_relaxed));
  std::memset(slot, 0, size);
  std::memcpy(slot, text, length < size ? length : size);
}
