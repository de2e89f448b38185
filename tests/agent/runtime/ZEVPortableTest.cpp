/*
 * Tests the portable runtime helpers: the line layout, title line, offset wrap and empty-length
 * behaviour of ZEVSnapHexLines, the case-blind ordering of ZEVstricmp, and the text of
 * ZEVGetLastErrorText. Every dump test runs through dump, which collects each emitted line, and
 * compares it with a line built by line. That builder pins the fixed columns: the offset and hex
 * groups padded to 41, a star, the shown characters padded to 58, then a star and newline.
 */
#include "agent/runtime/ZEVPortable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A length of -2 means "the vector's size", so tests can still pass 0 or negative lengths on
// purpose.
std::vector<std::string> dump(const std::vector<unsigned char>& bytes, const char* title = nullptr,
                              int length = -2) {
  std::vector<std::string> lines;
  ZEVSnapHexLines(bytes.data(), length == -2 ? static_cast<int>(bytes.size()) : length, title,
                  [&lines](const char* line, std::size_t size) { lines.emplace_back(line, size); });
  return lines;
}

// Builds an expected data line from its three parts, padding with blanks to the fixed columns.
std::string line(const std::string& offsetAndHex, const std::string& chars) {
  std::string text = offsetAndHex;
  text.resize(41, ' ');
  text += '*';
  text += chars;
  // Without this check the resize below would silently cut an overlong expectation and hide the
  // mistake.
  EXPECT_LE(text.size(), 58u) << "expected line too long: " << text;
  text.resize(58, ' ');
  text += "*\n";
  return text;
}

TEST(ZEVSnapHexLines, WorkedExampleWithPercentNewLineAndZero) {
  const auto lines = dump({0x41, 0x42, 0x25, 0x0A, 0x00});
  ASSERT_EQ(lines.size(), 1u);
  // Five bytes give hex "4142250A 00", grouped by four bytes; '%' is shown doubled, while 0x0A and
  // 0x00 show as dots.
  EXPECT_EQ(lines[0], line("0000-4142250A 00", "AB%%.."));
  EXPECT_EQ(lines[0].size(), ZEV_SNAPHEX_LINE_LENGTH);
}

TEST(ZEVSnapHexLines, FullLineAndSeventeenByteTail) {
  std::vector<unsigned char> bytes = {0x00, 0x0A, 0x1F, 0x20, 0x25, 0x41, 0x7E, 0x7F,
                                      0x80, 0xFF, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x7F};
  const auto lines = dump(bytes);
  ASSERT_EQ(lines.size(), 2u);
  // 0x1F, 0x7F, 0x80 and 0xFF show as dots, while 0x20 and 0x7E are printable; the 17th byte opens
  // a second line at offset 0010.
  EXPECT_EQ(lines[0], line("0000-000A1F20 25417E7F 80FF3031 32333435 ", "... %%A~...01234"));
  EXPECT_EQ(lines[1], line("0010-7F", "."));
  for (const auto& l : lines) {
    EXPECT_EQ(l.size(), ZEV_SNAPHEX_LINE_LENGTH);
  }
}

TEST(ZEVSnapHexLines, SixteenBytesGiveOneLineAndBoundariesShowRight) {
  std::vector<unsigned char> bytes;
  for (int i = 0; i < 16; ++i) {
    bytes.push_back(static_cast<unsigned char>(0x1E + i));  // 0x1E..0x2D: 0x1F/0x20 boundary
  }
  const auto lines = dump(bytes);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], line("0000-1E1F2021 22232425 26272829 2A2B2C2D ", ".. !\"#$%%&'()*+,"));
}

TEST(ZEVSnapHexLines, DoubledPercentsAreCutUnderTheClosingStar) {
  const std::vector<unsigned char> bytes(16, '%');
  const auto lines = dump(bytes);
  ASSERT_EQ(lines.size(), 1u);
  // The sixteen doubled percents would need 32 columns, but only 16 are shown, so the closing star
  // keeps its column.
  EXPECT_EQ(lines[0], line("0000-25252525 25252525 25252525 25252525 ", std::string(16, '%')));
}

TEST(ZEVSnapHexLines, TitleLineCarriesTheDataAddress) {
  const std::vector<unsigned char> bytes = {1, 2, 3};
  const auto lines = dump(bytes, "Row dump");
  ASSERT_EQ(lines.size(), 2u);
  char expected[128];
  // The title line is the title, three blanks, '@', then the data address in uppercase hex.
  std::snprintf(expected, sizeof expected, "Row dump   @%" PRIXPTR "\n",
                reinterpret_cast<std::uintptr_t>(bytes.data()));
  EXPECT_EQ(lines[0], expected);
  EXPECT_EQ(lines[1], line("0000-010203", "..."));
}

TEST(ZEVSnapHexLines, NoLengthProducesNothingNotEvenTheTitle) {
  const std::vector<unsigned char> bytes = {1, 2, 3};
  // Zero and negative lengths, and null data, emit no lines at all; null data also returns 0.
  EXPECT_TRUE(dump(bytes, "title", 0).empty());
  EXPECT_TRUE(dump(bytes, "title", -5).empty());
  std::vector<std::string> lines;
  EXPECT_EQ(ZEVSnapHexLines(nullptr, 4, "t",
                            [&](const char* l, std::size_t n) { lines.emplace_back(l, n); }),
            0);
  EXPECT_TRUE(lines.empty());
}

TEST(ZEVSnapHexLines, OffsetsBeyondFourDigitsKeepTheLineWidth) {
  std::vector<unsigned char> bytes(0x10010, 'x');
  const auto lines = dump(bytes);
  ASSERT_EQ(lines.size(), 0x1001u);
  // Offsets print as four hex digits, so 0x10000 wraps to "0000-" and the line width holds.
  EXPECT_EQ(lines[0xFFF].substr(0, 5), "FFF0-");
  EXPECT_EQ(lines[0x1000].substr(0, 5), "0000-");
  EXPECT_EQ(lines[0x1000].size(), ZEV_SNAPHEX_LINE_LENGTH);
}

TEST(ZEVstricmp, OrdersIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"ZEV_Debug", "zev_debug", 0}, {"", "", 0},       {"abc", "ABD", -1},
      {"abd", "ABC", 1},             {"ab", "ABC", -1}, {"ABC", "ab", 1},
      {nullptr, "a", -1},            {"a", nullptr, 1}, {nullptr, nullptr, 0},
      {"\xE9", "\xC9", 1},  // bytes above ASCII compare as they are
  };
  for (const auto& c : cases) {
    const int r = ZEVstricmp(c.a, c.b);
    // Only the sign of the result is checked, so any magnitude is accepted.
    const int sign = (r > 0) - (r < 0);
    EXPECT_EQ(sign, c.sign) << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
  }
}

TEST(ZEVGetLastErrorText, NumberAndSystemText) {
  EXPECT_EQ(ZEVGetLastErrorText(2), std::string("errno=2, ") + strerrordesc_np(2));
  // A code of 0 makes the function read the current errno instead.
  errno = EACCES;
  EXPECT_EQ(ZEVGetLastErrorText(0), "errno=" + std::to_string(EACCES) + ", " +
                                        strerrordesc_np(EACCES));
  // An unknown number yields just "errno=N", with no system text.
  EXPECT_EQ(ZEVGetLastErrorText(987654), "errno=987654");
}

}  // namespace
