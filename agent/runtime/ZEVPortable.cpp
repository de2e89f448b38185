#include "agent/runtime/ZEVPortable.h"

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kBytesPerLine = 16;
constexpr std::size_t kHexColumn = 5;
constexpr std::size_t kFirstStar = 41;
constexpr std::size_t kCharColumn = 42;
constexpr std::size_t kLastStar = 58;

const char kHexDigits[] = "0123456789ABCDEF";

void formatLine(const unsigned char* run, std::size_t count, std::size_t offset,
                char (&line)[ZEV_SNAPHEX_LINE_LENGTH]) {
  std::memset(line, ' ', sizeof line);
  // Four digits only: the column has no room for more, and a fixed width keeps the lines
  // readable by whoever splits them.
  for (int digit = 0; digit < 4; ++digit) {
    line[digit] = kHexDigits[(offset >> (4 * (3 - digit))) & 0x0F];
  }
  line[4] = '-';
  std::size_t charPos = kCharColumn;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char byte = run[i];
    const std::size_t hexPos = kHexColumn + static_cast<std::size_t>(i / 4) * 9 +
                               static_cast<std::size_t>(i % 4) * 2;
    line[hexPos] = kHexDigits[byte >> 4];
    line[hexPos + 1] = kHexDigits[byte & 0x0F];
    const char shown = (byte >= 0x20 && byte <= 0x7E) ? static_cast<char>(byte) : '.';
    // The agent's trace once took these lines as format texts, hence the doubled "%"; the
    // Java side still receives exactly that text.
    const int copies = shown == '%' ? 2 : 1;
    for (int c = 0; c < copies && charPos < kLastStar; ++c) {
      line[charPos++] = shown;
    }
  }
  line[kFirstStar] = '*';
  line[kLastStar] = '*';
  line[ZEV_SNAPHEX_LINE_LENGTH - 1] = '\n';
}

int foldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

const char* systemErrorText(int errorNumber) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  // Thread-safe, and null for a number the system has no text for.
  return strerrordesc_np(errorNumber);
#else
  thread_local char buffer[256];
  const int rc = strerror_r(errorNumber, buffer, sizeof buffer);
  return rc == 0 ? buffer : nullptr;
#endif
}

}  // namespace

int ZEVSnapHexLines(const unsigned char* data, int length, const char* title,
                    const ZEVHexLineSink& sink) {
  if (length <= 0 || data == nullptr || !sink) {
    return 0;
  }
  if (title != nullptr) {
    char address[2 + 16 + 1];
    std::snprintf(address, sizeof address, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(data));
    std::string titleLine(title);
    titleLine += "   @";
    titleLine += address;
    titleLine += '\n';
    sink(titleLine.data(), titleLine.size());
  }
  // The offsets are size_t: an int would overflow on the last lines of a dump close to 2^31
  // bytes long (a Java byte[] can be) and never reach the end.
  const std::size_t total = static_cast<std::size_t>(length);
  char line[ZEV_SNAPHEX_LINE_LENGTH];
  for (std::size_t offset = 0; offset < total; offset += kBytesPerLine) {
    const std::size_t count = (total - offset < kBytesPerLine) ? total - offset : kBytesPerLine;
    formatLine(data + offset, count, offset, line);
    sink(line, sizeof line);
  }
  return 0;
}

int ZEVstricmp(const char* first, const char* second) {
  if (first == nullptr || second == nullptr) {
    return (first == nullptr ? 0 : 1) - (second == nullptr ? 0 : 1);
  }
  const auto* a = reinterpret_cast<const unsigned char*>(first);
  const auto* b = reinterpret_cast<const unsigned char*>(second);
  for (;; ++a, ++b) {
    const int diff = foldAscii(*a) - foldAscii(*b);
    if (diff != 0 || *a == '\0') {
      return diff;
    }
  }
}

std::string ZEVGetLastErrorText(int errorNumber) {
  if (errorNumber == 0) {
    errorNumber = errno;
  }
  std::string text = "errno=" + std::to_string(errorNumber);
  if (const char* system = systemErrorText(errorNumber)) {
    text += ", ";
    text += system;
  }
  return text;
}
