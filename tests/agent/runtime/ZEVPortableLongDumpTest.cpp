// A hex dump of the longest length a caller can pass (a Java byte[] can be that long). The
// bytes are one small page-cache buffer mapped again and again over 2 GiB of address space,
// so the dump reads real memory without allocating it; the sink only counts the lines.
#include "agent/runtime/ZEVPortable.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

TEST(ZEVSnapHexLines, TheLongestDumpEndsOnItsLastLine) {
  const std::size_t chunk = std::size_t(1) << 20;
  const std::size_t mapped = (std::size_t(1) << 31) + chunk;
  const int fd = memfd_create("zevzeros", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(chunk)), 0);
  auto* base = static_cast<unsigned char*>(
      mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  ASSERT_NE(base, MAP_FAILED);
  for (std::size_t offset = 0; offset < mapped; offset += chunk) {
    ASSERT_NE(mmap(base + offset, chunk, PROT_READ, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd, 0),
              MAP_FAILED);
  }
  close(fd);

  std::size_t lines = 0;
  std::string last;
  ZEVSnapHexLines(base, INT32_MAX, nullptr, [&](const char* text, std::size_t size) {
    if (++lines == std::size_t(1) << 27) last.assign(text, size);
  });
  // 2^27 lines, the last holding the 15 bytes from offset 0x7FFFFFF0, shown as "FFF0".
  EXPECT_EQ(lines, std::size_t(1) << 27);
  ASSERT_EQ(last.size(), ZEV_SNAPHEX_LINE_LENGTH);
  EXPECT_EQ(last.substr(0, 5), "FFF0-");
  EXPECT_EQ(std::count(last.begin() + 5, last.begin() + 41, '0'), 30);
  munmap(base, mapped);
}

}  // namespace
