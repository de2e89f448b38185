// Host-side units of libzevprof, run under the sanitizers: the text conversion for the JVM,
// the trace ring and the thread CPU times.

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "native/ZEVJavaText.h"
#include "native/ZEVNativeHost.h"
#include "native/ZEVTraceRing.h"

namespace {

std::string modified(const std::string& bytes) {
  return ZEVToModifiedUtf8(bytes.data(), bytes.size());
}

// Well-formed UTF-8 is kept. A zero byte becomes C0 80. A code point beyond U+FFFF becomes two
// three-byte surrogates. Any byte outside a valid sequence is taken as a Latin-1 code point, so
// 0xFF becomes U+00FF, encoded C3 BF.
TEST(ZEVToModifiedUtf8, KeepsValidTextAndMendsTheRest) {
  struct Case {
    std::string in;
    std::string out;
    const char* what;
  };
  const Case cases[] = {
      {"PATH=/usr/bin", "PATH=/usr/bin", "ASCII"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "two-byte sequences"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC", "three-byte sequence"},
      {"\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80", "beyond U+FFFF as a surrogate pair"},
      {std::string("a\0b", 3), "a\xC0\x80" "b", "zero byte"},
      {"\xFF", "\xC3\xBF", "stray byte as Latin-1"},
      {"\x80", "\xC2\x80", "lone continuation byte"},
      {"\xC3", "\xC3\x83", "truncated sequence at the end"},
      {"\xC3(", "\xC3\x83(", "sequence broken by ASCII"},
      {"\xC0\xAF", "\xC3\x80\xC2\xAF", "overlong form"},
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80", "encoded surrogate is not valid input"},
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80", "beyond U+10FFFF"},
      {"", "", "empty"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(modified(c.in), c.out) << c.what;
  }
  // A null pointer gives an empty result even with a non-zero length.
  EXPECT_EQ(ZEVToModifiedUtf8(nullptr, 5), "");
}

// Reads one slot's raw bytes straight from the ring, padding included.
std::string slotText(std::int64_t handle, int slot) {
  const auto* ring = reinterpret_cast<const ZEVTraceRing*>(static_cast<std::uintptr_t>(handle));
  return std::string(ring->bufferStart + slot * ring->entrySize,
                     static_cast<std::size_t>(ring->entrySize));
}

void write(std::int64_t handle, const std::string& text) {
  ZEVWriteTraceRing(handle, text.data(), text.size());
}

// The ring has four 8-byte slots and receives five writes. The fifth wraps into slot 0. The
// 12-character text is cut to its first 8, and shorter texts are padded with zero bytes.
TEST(ZEVTraceRing, SlotsWrapAndTextsAreCutOrPadded) {
  const std::int64_t h = ZEVCreateTraceRing(4, 8);
  ASSERT_NE(h, 0);
  for (const char* text : {"abc", "ABCDEFGHIJKL", "x", "12345678", "fifth"}) {
    write(h, text);
  }
  EXPECT_EQ(slotText(h, 0), std::string("fifth\0\0\0", 8));
  EXPECT_EQ(slotText(h, 1), "ABCDEFGH");
  EXPECT_EQ(slotText(h, 2), std::string("x\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(slotText(h, 3), "12345678");
}

// Zero or negative counts or sizes are refused, as are totals too large: 65536 × 65536, and
// INT32_MAX slots of 2 bytes. A refused ring is returned as handle 0.
TEST(ZEVTraceRing, RefusesBadSizesAndForeignHandles) {
  for (auto [count, size] : {std::pair{0, 8}, {4, 0}, {-3, 8}, {4, -1}, {65536, 65536},
                             {INT32_MAX, 2}}) {
    EXPECT_EQ(ZEVCreateTraceRing(count, size), 0) << count << " x " << size;
  }
  const std::int64_t h = ZEVCreateTraceRing(2, 4);
  write(h, "keep");
  const auto* ring = reinterpret_cast<const ZEVTraceRing*>(static_cast<std::uintptr_t>(h));
  // A handle pointing into the control block or into the slots must not be taken for a ring.
  write(h + 8, "no");
  write(reinterpret_cast<std::int64_t>(ring->bufferStart), "no");
  write(0, "no");
  ZEVWriteTraceRing(h, nullptr, 3);
  EXPECT_EQ(slotText(h, 0), "keep");
  EXPECT_EQ(ring->nextEntry.load(), ring->bufferStart + 4);
  write(h, "1234");
  // The ring has two slots, so "1234" goes to slot 1 and the empty text wraps to slot 0.
  write(h, std::string());  // an empty text still takes, and clears, a slot
  EXPECT_EQ(slotText(h, 0), std::string(4, '\0'));
  EXPECT_EQ(slotText(h, 1), "1234");
}

// Four threads write 20000 slot-sized texts each into 16 slots. Every slot must end up holding
// eight copies of one letter, never a mix of two writers.
TEST(ZEVTraceRing, ConcurrentWritersClaimWholeSlots) {
  const std::int64_t h = ZEVCreateTraceRing(16, 8);
  std::vector<std::thread> writers;
  for (char id = 'a'; id < 'e'; ++id) {
    writers.emplace_back([h, id] {
      for (int i = 0; i < 20000; ++i) {
        write(h, std::string(8, id));
      }
    });
  }
  for (auto& w : writers) {
    w.join();
  }
  for (int s = 0; s < 16; ++s) {
    const std::string text = slotText(h, s);
    EXPECT_EQ(text, std::string(8, text[0])) << "slot " << s;
  }
}

TEST(ZEVThreadCPUTime, OwnOtherAndEndedThreads) {
  const std::int64_t own = getCurrentThreadToken();
  // The token is the kernel thread id.
  EXPECT_EQ(own, static_cast<std::int64_t>(::syscall(SYS_gettid)));
  EXPECT_EQ(getThreadCPUTimeInMicroSeconds(own) >= 0, true);

  std::atomic<std::int64_t> token{0};
  std::atomic<bool> spun{false};
  std::atomic<bool> release{false};
  std::thread worker([&] {
    token = getCurrentThreadToken();
    const auto start = getThreadCPUTimeInMicroSeconds();
    volatile unsigned x = 0;
    // The worker burns 50 ms of its own CPU time, then waits for release so it is still alive when
    // the main thread reads its time. The 49000 µs bound leaves a margin.
    while (getThreadCPUTimeInMicroSeconds() - start < 50000) {
      for (int i = 0; i < 1000; ++i) x = x * 31 + i;
    }
    spun = true;
    while (!release) {
      std::this_thread::yield();
    }
  });
  while (!spun) {
    std::this_thread::yield();
  }
  EXPECT_GE(getThreadCPUTimeInMicroSeconds(token.load()), 49000);
  release = true;
  worker.join();
  const std::string task = "/proc/self/task/" + std::to_string(token.load());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The task entry can outlive join(), so the test waits up to 60 s for it to vanish before
  // expecting 0 for the ended thread.
  while (std::filesystem::exists(task) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(getThreadCPUTimeInMicroSeconds(token.load()), 0);
  // Invalid tokens give 0. The last one is the test's own thread id with bit 32 set, so a token
  // truncated to 32 bits would wrongly match this thread.
  for (std::int64_t bogus : {std::int64_t{0}, std::int64_t{-1}, INT64_MAX, INT64_MIN,
                             (std::int64_t{1} << 32) | own}) {
    EXPECT_EQ(getThreadCPUTimeInMicroSeconds(bogus), 0) << bogus;
  }
}

}  // namespace
