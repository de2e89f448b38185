#include "native/ZEVJavaText.h"

#include <cstdint>

namespace {

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

void appendThreeByte(std::string& out, std::uint32_t unit) {
  out += static_cast<char>(0xE0 | (unit >> 12));
  out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (unit & 0x3F));
}

// Length of the valid UTF-8 sequence at p (at most n bytes available), or 0 when the bytes
// there do not form one. Surrogate code points and overlong forms are not valid.
std::size_t validSequence(const unsigned char* p, std::size_t n) {
  const unsigned char b = p[0];
  if (b >= 0xC2 && b <= 0xDF) {
    return n >= 2 && isContinuation(p[1]) ? 2 : 0;
  }
  if (b >= 0xE0 && b <= 0xEF) {
    if (n < 3 || !isContinuation(p[1]) || !isContinuation(p[2])) {
      return 0;
    }
    if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F)) {
      return 0;
    }
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (n < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3])) {
      return 0;
    }
    if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F)) {
      return 0;
    }
    return 4;
  }
  return 0;
}

}  // namespace

std::string ZEVToModifiedUtf8(const char* bytes, std::size_t length) {
  std::string out;
  if (bytes == nullptr) {
    return out;
  }
  out.reserve(length);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t i = 0;
  while (i < length) {
    const unsigned char b = p[i];
    if (b != 0 && b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    const std::size_t n = b == 0 ? 0 : validSequence(p + i, length - i);
    if (n == 2 || n == 3) {
      out.append(bytes + i, n);
    } else if (n == 4) {
      const std::uint32_t cp = ((p[i] & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) |
                               ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu);
      const std::uint32_t v = cp - 0x10000;
      appendThreeByte(out, 0xD800 | (v >> 10));
      appendThreeByte(out, 0xDC00 | (v & 0x3FF));
    } else {
      // A zero byte, or a byte outside any valid sequence: two-byte form of U+0000..U+00FF.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
      i += 1;
      continue;
    }
    i += n;
  }
  return out;
}
